/*
 * Parses the arguments of the info command, collects a plug-in's description through a short-lived
 * Session and prints it as JSON or as an aligned table. The parameter table is read first, then an
 * instance is created because display names are asked of an instance. The description is copied
 * out before the Session ends, and printing works on that copy alone.
 */
#include "tools/visagrid/info_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/visagrid/session.h"

namespace visagrid {
namespace {

// Going through FloatText keeps the short decimal form: 0.1f is written as 0.1, where a direct
// conversion to double would give 0.10000000149011612. JSON has no NaN or infinity, so these
// become null.
nlohmann::ordered_json NumberJson(float value) {
  std::string text = FloatText(value);
  if (text == "nan" || text == "inf" || text == "-inf") return nullptr;
  return std::strtod(text.c_str(), nullptr);
}

nlohmann::ordered_json DescriptionJson(const PluginDescription& d) {
  nlohmann::ordered_json out;
  out["id"] = d.id;
  out["name"] = d.name;
  // A braced pair of numbers becomes a JSON array, such as [2, 1].
  out["api"] = {d.apiMajor, d.apiMinor};
  out["version"] = {d.versionMajor, d.versionMinor};
  out["type"] = d.type;
  out["parameters"] = nlohmann::ordered_json::array();
  for (const auto& p : d.parameters) {
    nlohmann::ordered_json j;
    j["index"] = p.index;
    j["name"] = p.name;
    j["display"] = p.display;
    j["type"] = p.type;
    if (p.hasTextValue) j["default"] = p.defaultText;
    else j["default"] = NumberJson(p.defaultNumber);
    if (p.type == "range") {
      j["min"] = NumberJson(p.min);
      j["max"] = NumberJson(p.max);
    }
    if (p.type == "option") j["elements"] = p.elements;
    if (p.type == "file") j["extensions"] = p.extensions;
    j["group"] = p.group;
    out["parameters"].push_back(std::move(j));
  }
  return out;
}

// Text is quoted so that an empty default still shows in the table. An option shows the name of
// the first element whose value equals the default; if none does, the plain number is shown.
std::string DefaultText(const ParameterDescription& p) {
  if (p.hasTextValue) return "\"" + p.defaultText + "\"";
  if (p.type == "option") {
    for (size_t e = 0; e < p.elementValues.size(); ++e)
      if (p.elementValues[e] == p.defaultNumber) return p.elements[e];
  }
  if (p.type == "bool") return p.defaultNumber != 0.0f ? "on" : "off";
  return FloatText(p.defaultNumber);
}

std::string Joined(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

std::string ValuesText(const ParameterDescription& p) {
  if (p.type == "range") return FloatText(p.min) + " .. " + FloatText(p.max);
  if (p.type == "option") return Joined(p.elements, " | ");
  if (p.type == "file") return Joined(p.extensions, " ");
  return "";
}

void PrintTable(const PluginDescription& d) {
  std::printf("%s  id %s  FFGL %u.%u  version %u.%u  %s  %zu parameters\n", d.name.c_str(), d.id.c_str(),
              d.apiMajor, d.apiMinor, d.versionMajor, d.versionMinor, d.type.c_str(), d.parameters.size());
  std::vector<std::vector<std::string>> rows;
  rows.push_back({"#", "name", "display", "type", "default", "values", "group"});
  for (const auto& p : d.parameters)
    rows.push_back({std::to_string(p.index), p.name, p.display, p.type, DefaultText(p), ValuesText(p), p.group});
  // Each column becomes as wide as its longest cell. The header is one of the rows, so it counts
  // too and fixes the number of columns.
  std::vector<size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      std::string cell = row[c];
      // The last column needs no padding. The width is never below the cell's own size, so resize
      // only adds spaces. An empty group would still leave the padding of earlier columns at the
      // end of the line, which the loop below strips.
      if (c + 1 < row.size()) cell.resize(widths[c], ' ');
      line += (c ? "  " : "") + cell;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

// Returns 2 for bad arguments. Host failures leave as HostError, which main prints and turns into
// exit code 1.
int RunInfoCommand(int argc, char** argv) {
  std::string plugin;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    // The flag may stand before or after the plug-in path. The first argument without a leading
    // dash is the path; a second one is refused.
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (plugin.empty() && argv[i][0] != '-') {
      plugin = argv[i];
    } else {
      std::fprintf(stderr, "visagrid info: unexpected argument %s\n", argv[i]);
      return 2;
    }
  }
  if (plugin.empty()) {
    std::fprintf(stderr, "usage: visagrid info PLUGIN [--json]\n");
    return 2;
  }
  PluginDescription description;
  {
    Session session(plugin, /*checkState=*/false);
    // Must come before ReadDisplayNames, which only fills in rows that already exist.
    ReadParameters(session.Host(), &session.Description());
    session.Instantiate(1, 64, 64);
    ReadDisplayNames(session.Host(), session.Layers()[0].instance, &session.Description());
    session.Deinstantiate();
    description = session.Description();
  }
  if (json) std::printf("%s\n", DescriptionJson(description).dump(2).c_str());
  else PrintTable(description);
  return 0;
}

}  // namespace visagrid
