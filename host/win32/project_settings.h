#pragma once

#include <array>
#include <string>
#include <vector>

// Where the engine finds its files, and what it is started with. Paths are
// relative to the program's folder unless given absolute.
class ProjectSettings
{
public:
    // `dataFolder` holds the application module, the asset folder and the ICU data.
    explicit ProjectSettings(const std::wstring &dataFolder);

    const std::wstring &assetsPath() const { return assetsPath_; }
    const std::wstring &icuDataPath() const { return icuDataPath_; }
    const std::wstring &modulePath() const { return modulePath_; }
    // Empty: the module's default entry.
    const std::string &entryPoint() const { return entryPoint_; }

    const std::vector<std::string> &entryArguments() const { return entryArguments_; }
    void setEntryArguments(std::vector<std::string> arguments)
    {
        entryArguments_ = std::move(arguments);
    }

    const std::array<int, 4> &options() const { return options_; }
    void setOption(size_t index, int value) { options_.at(index) = value; }

private:
    std::wstring assetsPath_;
    std::wstring icuDataPath_;
    std::wstring modulePath_;
    std::string entryPoint_;
    std::vector<std::string> entryArguments_;
    std::array<int, 4> options_ {};
};
