// libFuzzer target: configuration (.cfg) file contents through the reader, with and without the
// Ovin and VOR rules. A restore takes a file whole or not at all, so a file the reader refuses must
// leave every record untouched, and a file it accepts must hold exactly what it reads as: written
// again, it reads back to the same values, unless the writer refuses it (a value the reader took
// in a short form, 1908e8, can print too wide for its column, and a backup names that field
// instead of writing a file that would not read back).

#include "FuzzSupport.h"
#include "model/CConfigFileCompare.h"
#include "model/CConfigurationReader.h"
#include "model/CConfigurationWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize == 0)
        return 0;
    const bool bOvin = (pData[0] & 1) != 0;
    const bool bVor = (pData[0] & 2) != 0;
    CConfigurationReader reader(nullptr, nullptr, nullptr, nullptr, bOvin, bVor);
    reader.SetText(fuzz::Text(pData + 1, nSize - 1));
    if (!reader.Parse()) {
        fuzz::Require(!reader.ErrorText().empty());
        fuzz::Require(reader.Sensors().empty() && reader.Outputs().empty() && !reader.Modbus() &&
                      !reader.Internet() && !reader.Network() && !reader.Kavri() && !reader.Probe() &&
                      !reader.Supply() && !reader.PowerLog() && !reader.ClockInterval());
        return 0;
    }
    const CONFIGFILESTRUCT config = reader.Configuration();
    if (!CConfigurationWriter::CheckStorable(config).empty())
        return 0;
    CConfigurationReader again(nullptr, nullptr, nullptr, nullptr, bOvin, bVor);
    again.SetText(CConfigurationWriter::Text(config));
    fuzz::Require(again.Parse());
    fuzz::Require(
        CConfigFileCompare::FirstDifference(CConfigFileCompare::AsStored(config), again.Configuration())
            .empty());
    return 0;
}
