#pragma once
// A reference-counted list of the meaningful lines of a configuration file (comments and
// lines of fewer than 3 characters left out, line ends kept). Create it with new; Release()
// destroys it when the last reference goes. Texts from GetLine stay valid until the next
// Load, LoadData or the destruction.

#include <cstdint>
#include <string>
#include <vector>

class CCfgFile {
public:
    CCfgFile() = default;
    CCfgFile(const CCfgFile&) = delete;
    CCfgFile& operator=(const CCfgFile&) = delete;

    // 0, or 1 with "Error! Could not open configuration file." (the lines then stay as they were).
    int Load(const char* path);

    // Replaces the lines by those of text (split at line feeds); the line count is left as the
    // last Load set it. Returns 0.
    int LoadData(const std::string& text);

    int GetNumLines() const { return m_LinesCount; }

    // Line i, or null when i is outside 0 .. count-1 or beyond the lines held.
    const char* GetLine(int i) const;

    int AddRef();
    int Release();

private:
    ~CCfgFile() = default;

    std::int32_t m_RefCount = 1;
    std::vector<std::string> m_Lines;
    std::int32_t m_LinesCount = 0;
};
