// A skin made in code. Declare it before any view, so that it goes last.
#pragma once

#include "gui/skin/SkinClass.h"
#include "tests/support/kit/Pictures.h"

namespace Testing {

/// Starts from an empty store without records, and leaves one behind.
class TestSkin {
public:
    explicit TestSkin(std::string_view properties = {}, float scale = 1.0f);
    ~TestSkin();
    TestSkin(const TestSkin&) = delete;
    TestSkin& operator=(const TestSkin&) = delete;

    /// Lines of a ".properties" file. Records that have been read keep their values.
    void add(std::string_view properties);
    /// Plain frames, one below the other, for properties whose value is `name`.
    const Kit::Bitmap* addBitmap(std::string_view name, Kit::Point frameSize, const std::vector<Kit::Color>& frames);
    /// Starts again from the files of a skin folder.
    void loadFolder(const std::string& folder);

    Fendrel::GuiProperties& store() { return Fendrel::GuiProperties::instance(); }
};

} // namespace Testing
