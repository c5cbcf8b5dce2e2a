// The request/response record between the native entry points and the
// driver functions.
#pragma once

#include <cstdint>

struct QLMessage {
    char* userid = nullptr;      // modified UTF-8, NUL-terminated
    char* stmtText = nullptr;    // query text; its tail from " FROM " selects the row again
    char* selectList = nullptr;  // select list of that query
    char* version2 = nullptr;    // "0" allows the code-page conversion
    std::int32_t stmtHandle = 0;  // statement whose current row holds the snapshot in column 1
    std::int32_t udfMemSz = 0;    // memory of the conversion function, in units of 2048 bytes
    std::int32_t jdbcHandle = 0;  // connection
    char* qlsettings = nullptr;   // settings bytes (retrieve: a new array of length + 1 bytes)
    std::int32_t qlSettingsLength = 0;
    unsigned char* pGlobalInfo = nullptr;  // global information block (new array)
    unsigned char* pFlatNodes = nullptr;   // flat node records (new array of flatNodesLength + 1)
    std::int32_t rc = 1;
    std::uint32_t globalInfoLength = 0;
    std::uint32_t flatNodesLength = 0;
};

// Application name under which the viewer's settings are stored.
inline constexpr const char* JDBC_CV_QL_GRAPH_SETTINGS_ID = "CV03";

// Driver functions.
void jdbc_QL_processBLOB(QLMessage& msg);
void jdbc_QL_retrieveSettings(QLMessage& msg, char const* appl);
void jdbc_QL_updateSettings(QLMessage& msg, char const* appl);
