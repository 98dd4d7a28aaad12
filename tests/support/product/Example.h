// The product in this process, over the content in examples/.
#pragma once

#include "platform/os/Paths.h"
#include "tests/support/product/TestProduct.h"

namespace Testing {

class ExampleProduct : public TestProduct {
public:
    ExampleProduct() {
        copy(Fendrel::toPath(TARVO_EXAMPLE), Fendrel::toPath(folder.path()) / Mvn::Tarvo::kArchiveName,
             std::filesystem::copy_options::recursive);
    }

    /// Opens a fresh plug-in, in place of the one before.
    void restart() {
        host.reset();
        host = instantiate();
    }
};

} // namespace Testing
