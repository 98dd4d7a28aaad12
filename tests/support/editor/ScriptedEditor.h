// The product with an editor that the test's own script builds, drawn into memory.
#pragma once

#include "tests/support/kit/FrameDriver.h"
#include "tests/support/product/TestProduct.h"
#include "tests/support/skin/TestSkin.h"

namespace Fendrel {
class CustomPluginUI;
}

namespace Testing {

/// The editor is 400 by 300, and has the gain's parameter and seven more that drive nothing. Scripts also have:
///   add(item, x, y, width, height, parent)   adds the item, to "window" by default, places it and returns it
///   log(...)                                 makes a line for `takeLog`
///   listen(item, name, "whenA whenB")        handlers that log the name, the event and its arguments
class ScriptedEditor : public TestSkin, public TestProduct {
public:
    using Lines = std::vector<std::string>;

    static constexpr int kNumParameters = 8;

    ScriptedEditor();
    ~ScriptedEditor();

    /// Starts the product and opens its editor. `script` is global code that runs within "main".
    void open(std::string_view script, std::string_view properties = {});
    void closeEditor() { host->closeEditor(); }
    /// Runs the script again.
    void openEditor();
    /// Lets enough time pass for host parameters to reach the controls.
    void tick();
    /// Sets a parameter as the host would, and ticks.
    void automate(int index, float value);
    /// The object that scripts call "window".
    Fendrel::CustomPluginUI& window();

    /// What scripts have logged since the last call. Numbers have three decimals at most, and items show their class.
    Lines takeLog() { return std::exchange(logged, {}); }
    /// What the host has heard since the last call: "begin 3", "3=0.4", "end 3".
    Lines takeEdits() { return std::exchange(edits, {}); }

    FrameDriver ui;

private:
    Lines logged;
    Lines edits;
};

} // namespace Testing
