/*
 * Holds the lines of a configuration in memory behind a reference count. Load takes them from a
 * file through the line reader and LoadData takes them from a text; both collect into a local list
 * and swap it in at the end. The line count is set by Load alone, and GetLine hands out pointers
 * into the held strings.
 */
#include "wexa/CCfgFile.h"

#include "wexa/SettingsTool.h"

#include <cstdio>

int CCfgFile::Load(const char* path) {
    TCfgFilePtr file = OpenCfgFile(path);
    if (!file) {
        PrintCfgOpenError(path);
        return 1;
    }
    std::vector<std::string> lines;
    char line[kCfgLineBufferSize];
    TCfgLineReader reader(file.get());
    while (NextCfgLine(reader, line)) {
        lines.emplace_back(line);
    }
    if (ReportCfgFault(reader, path)) {
        return 1;
    }
    // The loop above also ends on a read error, so without this test a partly read file would pass
    // as complete.
    if (std::ferror(file.get()) != 0) {
        PrintCfgOpenError(path);
        return 1;
    }
    // Swapping only after the last check leaves the earlier lines untouched when loading fails.
    m_Lines.swap(lines);
    m_LinesCount = static_cast<std::int32_t>(m_Lines.size());
    return 0;
}

int CCfgFile::LoadData(const std::string& text) {
    std::vector<std::string> lines;
    auto keep = [&lines](std::string piece) {
        if (!piece.empty() && piece.back() == '\r') {
            piece.pop_back();
        }
        if (!piece.empty() && (piece[0] == '#' || piece[0] == ';')) {
            return;
        }
        lines.push_back(std::move(piece));
    };
    size_t start = 0;
    for (size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
        keep(text.substr(start, lf - start));
        start = lf + 1;
    }
    // The rest after the last line feed counts only with more than one character.
    if (text.size() - start > 1) {
        keep(text.substr(start));
    }
    m_Lines.swap(lines);
    return 0;
}

const char* CCfgFile::GetLine(int i) const {
    // The count may be stale after LoadData, so the lines held bound the index as well.
    if (i < 0 || i >= m_LinesCount || static_cast<size_t>(i) >= m_Lines.size()) {
        return nullptr;
    }
    return m_Lines[static_cast<size_t>(i)].c_str();
}

int CCfgFile::AddRef() {
    return ++m_RefCount;
}

int CCfgFile::Release() {
    const int count = --m_RefCount;
    // The count starts at 1 for the creator. After a result of 0 the object is gone and the caller
    // must not use its pointer again.
    if (count <= 0) {
        delete this;
        return 0;
    }
    return count;
}
