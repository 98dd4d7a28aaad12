// Both Linux libraries in a real host.
#include "tests/support/product/ShippedLibrary.h"

namespace {

struct Ardour : Testing::ShippedLibrary {
    int check(const std::string& format, const char* library) const {
        // The check runs as a separate process and inherits these variables; the final 1 replaces
        // a value left by an earlier test.
        setenv("CHECKED_LIBRARY", library, 1);
        setenv("CHECK_FOLDER", root.path("ardour").c_str(), 1);
        // The inner quotes keep a path with spaces in one piece for the shell.
        return std::system(("'" ARDOUR_CHECK "' " + format).c_str());
    }
};

TEST_F(Ardour, ListsTheVst2LibraryAndRestoresItsParameter) {
    EXPECT_EQ(check("vst2", TARVO_LIBRARY), 0);
}

TEST_F(Ardour, ListsTheVst3LibraryAndRestoresItsParameter) {
    EXPECT_EQ(check("vst3", TARVO_BUNDLE), 0);
}

} // namespace
