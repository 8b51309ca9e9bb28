#pragma once
// A number from the game's data: a field of a template's component, as the generators wrote it,
// so tests of scaling rules (room size, completed passes) follow the tuned values.
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "support/TestPaths.h"

namespace kelvane::testing {

// The field `field` of the first component of type `component` anywhere in the template `name`.
inline double TemplateValue(const std::string& name, const std::string& component, const std::string& field) {
    std::ifstream in(DataDir() + "/templates/" + name + ".json");
    if (!in) throw std::runtime_error("no template " + name);
    const nlohmann::json root = nlohmann::json::parse(in);
    const nlohmann::json* found = nullptr;
    auto visit = [&](const nlohmann::json& node, auto& self) -> void {
        if (auto comps = node.find("components"); comps != node.end())
            for (const nlohmann::json& c : *comps)
                if (!found && c.value("type", "") == component && c.contains(field)) found = &c[field];
        if (auto children = node.find("children"); children != node.end())
            for (const nlohmann::json& child : *children) self(child, self);
    };
    visit(root, visit);
    if (!found) throw std::runtime_error(name + " has no " + component + "." + field);
    return found->get<double>();
}

}  // namespace kelvane::testing
