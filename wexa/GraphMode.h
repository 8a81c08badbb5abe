#pragma once
// The graph mode of wexa: writes every configured detector's main value over time.

#include <string>

// Exit status of the graph run; json selects the JSON graph report.
int DoGraph(const std::string& report, const std::string& wave1, const std::string& wave2,
            const std::string& config, bool json);
