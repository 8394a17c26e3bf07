#pragma once

// Turns the text that arrives from the modem, in pieces of any size, into lines. Lines end in
// CR LF (a lone CR or LF also ends one); empty lines are dropped. A line is complete only once a
// character follows its terminator, so the LF of a CR LF pair split across two pieces is not
// taken for an empty line. The probe's "Not Available," notice may come without a line end and
// is taken as it is.

#include <string>
#include <vector>

class CModemLineSplitter {
public:
    std::vector<std::string> Add(const std::string& strText);
    const std::string& Pending() const { return m_strReceived; }

private:
    std::string m_strReceived;
};
