/*
 * Fail stores the reason for ErrorText and returns false, so callers can return it directly.
 */
#include "model/CConfigLoaderSaver.h"

#include <utility>

CConfigLoaderSaver::~CConfigLoaderSaver() = default;

bool CConfigLoaderSaver::Fail(std::string strError) {
    m_strError = std::move(strError);
    return false;
}
