// Small readers of the stand-in's operation log and document for the
// workflow tests.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/Harness.h"

namespace vantrel::testing {

// Every log entry of one operation, in order.
inline std::vector<nlohmann::json> Entries(const Harness& h, const std::string& op) {
    std::vector<nlohmann::json> found;
    for (const auto& entry : h.Log())
        if (entry.at("op") == op) found.push_back(entry);
    return found;
}

// The arguments of every call of one operation, in order.
inline std::vector<nlohmann::json> ArgsOf(const Harness& h, const std::string& op) {
    std::vector<nlohmann::json> args;
    for (const auto& entry : Entries(h, op)) args.push_back(entry.value("args", nlohmann::json::array()));
    return args;
}

// Each application-object call as "<operation> first" or "<operation> second",
// by the class of the application object it was made on.
inline std::vector<std::string> AppClassCalls(const Harness& h) {
    std::vector<std::string> calls;
    const std::string first = h.build().appClassFirst;
    for (const auto& entry : h.Log()) {
        if (!entry.contains("app")) continue;
        calls.push_back(entry.at("op").get<std::string>() +
                        (entry.at("app") == first ? " first" : " second"));
    }
    return calls;
}

// The operation names after the application objects were created.
inline std::vector<std::string> HostCalls(const Harness& h) {
    std::vector<std::string> ops;
    for (const auto& op : h.Ops())
        if (op != "CoCreateInstance") ops.push_back(op);
    return ops;
}

inline std::vector<std::string> LayerNames(const nlohmann::json& document) {
    std::vector<std::string> names;
    for (const auto& layer : document.at("layers")) names.push_back(layer.at("name"));
    return names;
}

inline std::vector<std::string> ShapeNames(const nlohmann::json& layer) {
    std::vector<std::string> names;
    for (const auto& shape : layer.at("shapes")) names.push_back(shape.at("name"));
    return names;
}

// The first layer of that name in the document; a failure when there is none.
inline nlohmann::json LayerNamed(const nlohmann::json& document, const std::string& name) {
    for (const auto& layer : document.at("layers"))
        if (layer.at("name") == name) return layer;
    ADD_FAILURE() << "no layer " << name;
    return nlohmann::json::object({{"name", name}, {"output", false}, {"shapes", nlohmann::json::array()}});
}

// A key of the work folder's Config.ini, "" when it is missing.
inline std::string IniValue(Harness& h, const char* section, const char* key) {
    char value[256] = {};
    const std::string file = h.WorkFile("Config.ini");
    h.platform().GetPrivateProfileStringA(section, key, "", value, sizeof value, file.c_str());
    return value;
}

}  // namespace vantrel::testing
