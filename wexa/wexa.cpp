#include "wexa/CCfgFile.h"
#include "wexa/CommandLine.h"

int main(int argc, char** argv) {
    // The default file of the working directory is loaded first, whatever --config names, so
    // its open error shows at the start of every run without it; its lines are not used.
    CCfgFile* cfg = new CCfgFile();
    cfg->Load("wexa.cfg");
    cfg->Release();
    return local_main(argc, argv);
}
