// The command line of the development host.
#pragma once

#include "tools/host/Render.h"

#include <optional>
#include <string>
#include <vector>

namespace Host {

enum class Command { help, info, render, edit, bench };

struct ParameterValue {
    /// An index, or a name as `info` lists it.
    std::string parameter;
    float value = 0.0f;
};

struct Options {
    Command command = Command::help;
    std::string library;
    std::string input;
    std::string output;
    std::string stateToLoad;
    std::string stateToSave;
    std::optional<int> sampleRate;
    int blockSize = 512;
    double tempo = 120.0;
    std::optional<double> seconds;
    double tailSeconds = 0.0;
    std::vector<ParameterValue> parameters;
    std::vector<Note> notes;
};

/// Throws std::runtime_error with one line that says what is wrong.
Options parseOptions(const std::vector<std::string>& arguments);

std::string usage();

} // namespace Host
