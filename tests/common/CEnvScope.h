#pragma once

// Sets an environment variable for one test (null: unsets it) and puts the old value back.

#include <cstdlib>
#include <optional>
#include <string>

class CEnvScope {
public:
    CEnvScope(const char* pszName, const char* pszValue) : m_strName(pszName) {
        if (const char* pszOld = std::getenv(pszName))
            m_old = pszOld;
        if (pszValue != nullptr)
            ::setenv(pszName, pszValue, 1);
        else
            ::unsetenv(pszName);
    }
    ~CEnvScope() {
        if (m_old)
            ::setenv(m_strName.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_strName.c_str());
    }
    CEnvScope(const CEnvScope&) = delete;
    CEnvScope& operator=(const CEnvScope&) = delete;

private:
    std::string m_strName;
    std::optional<std::string> m_old;
};
