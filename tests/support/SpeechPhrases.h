#pragma once
// The spoken phrases that tests/libs/sources/common/make_speech.sh writes at test time (raw
// 16-bit mono PCM at 8000 Hz in TEST_DATA_DIR/speech). Empty when they are missing, so the
// tests that need them can skip.

#include "tests/support/RawPcm.h"

#include <cstdio>
#include <string>
#include <vector>

namespace speech_phrases {

inline std::string Path(const std::string& name) {
    return std::string(TEST_DATA_DIR) + "/speech/" + name + ".raw";
}

inline std::vector<short> Read(const std::string& name) {
    return raw_pcm::Read(Path(name));
}

// The three phrases one after another, each followed by gap samples of silence.
inline std::vector<short> All(std::size_t gap) {
    std::vector<short> out;
    for (const char* name : {"phrase1", "phrase2", "phrase3"}) {
        const std::vector<short> p = Read(name);
        if (p.empty()) {
            return {};
        }
        out.insert(out.end(), p.begin(), p.end());
        out.insert(out.end(), gap, 0);
    }
    return out;
}

}  // namespace speech_phrases
