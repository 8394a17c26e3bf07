#include "model/CUrlPassword.h"

std::string CUrlPassword::Mask(std::string_view url, std::string_view svMask) {
    const std::size_t nScheme = url.find("://");
    const std::size_t nStart = nScheme == std::string_view::npos ? 0 : nScheme + 3;
    std::size_t nEnd = url.find_first_of("/?#", nStart);
    if (nEnd == std::string_view::npos)
        nEnd = url.size();
    const std::string_view authority = url.substr(nStart, nEnd - nStart);
    const std::size_t nAt = authority.rfind('@');
    if (nAt == std::string_view::npos)
        return std::string(url);
    const std::size_t nColon = authority.substr(0, nAt).find(':');
    if (nColon == std::string_view::npos || nColon + 1 == nAt)
        return std::string(url); // no password, or an empty one
    std::string strMasked(url.substr(0, nStart + nColon + 1));
    strMasked += svMask;
    strMasked += url.substr(nStart + nAt);
    return strMasked;
}
