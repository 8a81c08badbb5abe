/*
 * Builds the global linked list of detector processors, either from configuration sections or as a
 * fixed pair, and later configures, measures and frees them. While the file is read, callbacks
 * gather one section's keys in a TDetectorSection, and its end marker turns that into a processor
 * and a list item. ApplySettings opens the file again and hands key and value pairs straight to an
 * item's processor, so the items must exist first. ReleaseProcessors ends the cycle and leaves an
 * empty list.
 */
#include "wexa/DetectorList.h"

#include "detectors/CSContext.h"
#include "detectors/QDetLib.h"
#include "libs/sources/common/Tools/CheckArgs.h"
#include "wexa/SettingsTool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

TSContextsListItem* pContextsList = nullptr;

namespace {

bool Contains(const char* text, const char* word) {
    return std::strstr(text, word) != nullptr;
}

// The values of one "Detector" section while it is read.
struct TDetectorSection {
    std::string name;
    // Stays ctUnKnown when the section has no type key, so a missing type and an unknown one end
    // in the same message.
    ESContextsTypes type = ctUnKnown;
    double IntThresh = 0.1;
    double FrameThresh = 0.0;
    double DetThresh = 0.1;
    bool isWexa = false;
    double wexaWeight = 0.0;
    EDetectorMode mode = dmBoth;
};

// Reads one key's value into the section; false when the value fails its check.
using TKeyReader = bool (*)(TDetectorSection& section, const char* value);

// On a failed check target keeps its old value, and the caller stops with a line error.
bool ReadNumber(const char* value, double& target) {
    if (!CheckFloat(value)) {
        return false;
    }
    target = std::strtod(value, nullptr);
    return true;
}

// One row of the key table. A row matches when its name occurs anywhere in the key, with case
// respected, so a new name that contains an earlier row's name would never be reached.
struct TDetectorKey {
    const char* name;
    TKeyReader read;
};

// clang-format off
// In the order in which the keys are tried; the first name found in the key wins.
const TDetectorKey kDetectorKeys[] = {
    {"Name", [](TDetectorSection& s, const char* v) { s.name = v; return true; }},
    {"DetectorType", [](TDetectorSection& s, const char* v) {
        s.type = QDET_GetProcessorType(v);  // an unknown text is reported at the section end
        return true;
    }},
    {"IntThresh", [](TDetectorSection& s, const char* v) { return ReadNumber(v, s.IntThresh); }},
    {"FrameThresh", [](TDetectorSection& s, const char* v) { return ReadNumber(v, s.FrameThresh); }},
    {"DetThresh", [](TDetectorSection& s, const char* v) { return ReadNumber(v, s.DetThresh); }},
    {"WEXA-Flag", [](TDetectorSection& s, const char* v) {
        if (!CheckBoolean(v)) {
            return false;
        }
        // The first character alone decides: "1", "True" and "t" give true, and whatever else
        // CheckBoolean accepted gives false.
        s.isWexa = v[0] == '1' || v[0] == 'T' || v[0] == 't';
        return true;
    }},
    {"WEXA-Weight", [](TDetectorSection& s, const char* v) { return ReadNumber(v, s.wexaWeight); }},
    {"DetMode", [](TDetectorSection& s, const char* v) {
        s.mode = QDET_GetProcessorMode(v);
        // dmNone doubles as the failure mark here, so a section can't select it as its mode.
        return s.mode != dmNone;
    }},
    {"STAT-Flag", [](TDetectorSection&, const char* v) { return CheckBoolean(v); }},
};

// clang-format on

// Ends a detector section: creates its processor and hands it the section's settings.
int CloseDetectorSection(const TDetectorSection& section) {
    if (section.name.empty()) {
        std::puts("Error! Detector name is not set. Check WEXA configuration file.");
        return 1;
    }
    if (section.type == ctUnKnown) {
        std::printf("Error! Unknown type of detector %s. Check WEXA configuration file.\n",
                    section.name.c_str());
        return 1;
    }
    // A name used by an earlier section is refused in this call and shows up as a creation error.
    if (CreateOneProcessor(section.name.c_str(), section.type, 1, "", section.mode) != 0) {
        std::printf("Detector %s(%i) creation error!\n", section.name.c_str(),
                    static_cast<int>(section.type));
        return 1;
    }
    // CreateOneProcessor has just pushed the new item at the head, which is why the head is the
    // one to fill. This holds only while nothing else is pushed in between.
    TSContextsListItem* item = pContextsList;
    item->IntThresh = section.IntThresh;
    item->FrameThresh = section.FrameThresh;
    item->DetThresh = section.DetThresh;
    item->isWexa = section.isWexa;
    item->wexaWeight = section.wexaWeight;
    item->isBaseSeen = false;
    item->isPersonalSeen = false;
    return 0;
}

// Passes every pair of the sections between begin and end markers to the item's processor,
// reading the file from its start. seen marks a closed section; a second one is refused
// with repeatedFormat, which names what.
int ApplySection(std::FILE* file, const char* path, TSContextsListItem* item,
                 const std::string& begin, const std::string& end, bool& seen,
                 const char* repeatedFormat, const char* what) {
    // ApplySettings scans the same open file twice; without the rewind the second scan would begin
    // where the first one stopped.
    std::rewind(file);
    TCfgSectionReader reader;
    reader.begin = begin;
    reader.end = end;
    // seen refers to a flag kept in the item, so it outlives this scan: applying settings again to
    // an item whose section was already closed meets the same refusal. Items of one type have
    // separate flags and can each read the shared base section.
    reader.onBegin = [&seen, repeatedFormat, what] {
        if (seen) {
            std::printf(repeatedFormat, what);
            return 1;
        }
        return 0;
    };
    reader.onEnd = [&seen] {
        seen = true;
        return 0;
    };
    reader.onPair = [item](const char*, TValPair& pair) -> int {
        return QDET_SetAnyT(item->handle, 0, pair.key, pair.value);
    };
    // The codes go back to the analysis, which has its own message for each.
    reader.withMessages = false;
    return ScanCfgSections(file, reader, path);
}

}  // namespace

ESContextsTypes GetItemType(const TSContextsListItem* item) {
    if (item == nullptr || item->handle == nullptr) {
        return ctUnKnown;
    }
    return static_cast<ESContextsTypes>(item->handle->type);
}

int CreateOneProcessor(const char* name, ESContextsTypes type, int channels, const char* text,
                       EDetectorMode mode) {
    if (name == nullptr) {
        return 1;
    }
    // The name is checked before anything is allocated, so a duplicate leaves the list untouched.
    for (const TSContextsListItem* p = pContextsList; p != nullptr; p = p->next) {
        if (p->name == name) {
            return 1;
        }
    }
    auto* item = new TSContextsListItem();
    item->name = name;
    item->mode = mode;
    item->handle = QDET_CreateProcessor(type);
    // The item is not linked yet, so deleting it is all the undoing needed.
    if (item->handle == nullptr) {
        delete item;
        return 1;
    }
    // A starting rate only; CalculateMinStep replaces it with the recording's rate.
    QDET_SetSampleRate(item->handle, 8000);
    // A refusal (the echo pair detectors want an even count) is left to the analysis.
    QDET_SetNChannels(item->handle, channels);
    item->cpuSeconds = 0.0;
    item->next = pContextsList;
    pContextsList = item;
    if (text != nullptr) {
        std::printf("%s", text);
    }
    return 0;
}

int CreateProcessors(const char* path) {
    TDetectorSection section;
    TCfgSectionReader reader;
    reader.begin = "BOF Detector";
    reader.end = "EOF Detector";
    reader.keptAtEnd = true;
    reader.onBegin = [&section] {
        // The callbacks share one section object, so it is reset at each begin marker; otherwise a
        // key left out would inherit the previous detector's value.
        section = TDetectorSection();
        return 0;
    };
    reader.onEnd = [&section] { return CloseDetectorSection(section); };
    reader.onPair = [&section](const char* line, TValPair& pair) {
        // A key that matches no row falls through the loop and is ignored without a message.
        for (const TDetectorKey& key : kDetectorKeys) {
            if (Contains(pair.key, key.name)) {
                if (!key.read(section, pair.value)) {
                    PrintCfgLineError(line);
                    return 1;
                }
                break;
            }
        }
        return 0;
    };
    return ReadCfgSections(path, reader);
}

int CreateProcessors() {
    if (CreateOneProcessor("VADClipping", ctVADClipping, 1, nullptr, dmBoth) != 0) {
        return 1;
    }
    // When this second creation fails, the first item stays in the list until ReleaseProcessors.
    if (CreateOneProcessor("SNR", ctSNR, 1, nullptr, dmBoth) != 0) {
        return 1;
    }
    return 0;
}

int ApplySettings(TSContextsListItem* item, const char* path) {
    if (item == nullptr) {
        return 1;
    }
    TCfgFilePtr file = OpenCfgFile(path);
    if (!file) {
        return 1;
    }
    const std::string id = QDET_GetProcessorID(GetItemType(item));
    // The type's section goes first and the item's own second, so for a key present in both the
    // processor receives the personal value last. An item named "Line1" has its own section
    // between "BOF Line1" and "EOF Line1".
    int code =
        ApplySection(file.get(), path, item, "BOF Base " + id, "EOF Base " + id, item->isBaseSeen,
                     "A repeated section of the general settings for the detector %s "
                     "was found. \n",
                     id.c_str());
    if (code != 0) {
        return code;
    }
    code = ApplySection(file.get(), path, item, "BOF " + item->name, "EOF " + item->name,
                        item->isPersonalSeen,
                        "A repeated section of the personal settings for the detector %s "
                        "was found. \n",
                        item->name.c_str());
    return code;
}

int ReleaseProcessors() {
    while (pContextsList != nullptr) {
        TSContextsListItem* item = pContextsList;
        // The head moves on before the item is deleted, since next can't be read afterwards. The
        // loop ends with a null head, so a repeated call does nothing and a new list can be built.
        pContextsList = item->next;
        QDET_ReleaseProcessor(item->handle);
        delete item;
    }
    return 0;
}

int CalculateProcessord() {
    int count = 0;
    for (const TSContextsListItem* p = pContextsList; p != nullptr; p = p->next) {
        ++count;
    }
    return count;
}

int CalculateMinStep(long rate) {
    int step = 0;
    for (TSContextsListItem* p = pContextsList; p != nullptr; p = p->next) {
        // The rate is set before the frame size is asked for, and it stays set in the processor
        // after the call.
        QDET_SetSampleRate(p->handle, rate);
        const int size = QDET_GetFrameSize(p->handle);
        // The first item always sets step, because the initial 0 would otherwise beat every size.
        // Frame sizes 240, 80 and 160 take step through 240, 80 and 80.
        if (p == pContextsList || size < step) {
            step = size;
        }
    }
    return step;
}
