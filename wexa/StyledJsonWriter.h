#pragma once
// Writes a jsoncpp value tree in the styled layout of wexa's JSON reports: 3 blanks per
// level, object members one per line in byte order of their keys as "key" : value, arrays on
// one line ("[ a, b ]") while they are short, flat and fit under the right margin of 128
// columns, otherwise one element per line; reals with exactly four decimals.

#include <json/json.h>

#include <string>

// The document text, ending with a line end.
std::string WriteStyledJson(const Json::Value& root);
