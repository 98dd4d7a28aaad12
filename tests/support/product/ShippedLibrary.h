// The fixture for tests of the libraries that ship, which look for their content in one place only.
#pragma once

#include "platform/os/Paths.h"
#include "tests/support/product/Libraries.h"
#include "tests/support/product/TestProduct.h"

namespace Testing {

class ShippedLibrary : public testing::Test {
protected:
    void SetUp() override {
        moveContentRoot(root.path());
        const std::filesystem::path target = Fendrel::toPath(Mvn::builtInContentFolder());
        if (exists(target))
            GTEST_SKIP() << "The product is installed on this machine.";

        installed = target;
        create_directories(installed);
        content.write("scripts/main.js", "plugin.createTimer('1', 1);");
        install();
    }

    void TearDown() override {
        if (!installed.empty())
            remove_all(installed);
    }

    /// Call it again after changing `content`.
    void install() const {
        remove(installed / "data.mvnz");
        copy_file(Fendrel::toPath(writeArchive(root, "packed", content.getFiles())), installed / "data.mvnz");
    }

    TestContent content;
    TemporaryFolder root;
    std::filesystem::path installed;
};

} // namespace Testing
