#pragma once

// The change check of a sensor list: a row is changed when a cell in one of the list's sensor
// columns differs from the row's item (the values last loaded or written). Validating also looks
// for water counts at or above their air counts, moisture sensors at depth zero (the user is asked)
// and moisture sensors sharing a depth, and reports them with the codes of ESensorListCheckCode.

#include <QString>
#include <functional>

class CSensorListBase;

class CSensorListChangeCheck {
public:
    explicit CSensorListChangeCheck(const CSensorListBase& list);

    // Stores every sensor row's changed flag and returns whether any row changed, or true with a
    // code when validation found a problem. confirmZeroDepth asks the zero-depth question; false
    // means the user cancelled.
    bool Run(bool bValidate, int& nErrorCode, const std::function<bool()>& confirmZeroDepth) const;

    // A depth text as it compares: a whole number to three decimals ("10" and "10.0" alike); any
    // other text as it is.
    static QString DepthKey(const QString& text);
    // A depth text that stands for exactly zero ("0", "0.0").
    static bool IsZeroDepth(const QString& text);

private:
    bool HasColumn(int nColumn) const;
    // Whether the row differs from its item; the counts it read come back for the validation.
    bool RowChanged(int nRow, long long& llAir, long long& llWater) const;
    // The depth checks of a validating run over all moisture rows: 0 or a code.
    int DepthCode(const std::function<bool()>& confirmZeroDepth) const;

    const CSensorListBase& m_list;
};
