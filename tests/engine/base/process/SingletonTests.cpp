/*
 * Records in one history string when singletons are made and freed, and checks the order. The
 * first get() makes an instance, find() does not, and releaseExecutionners() frees them in reverse
 * or, given an address, just that one. A separate test covers a registry with unique keys.
 */
#include "engine/base/process/Executionner.h"
#include "engine/base/process/Registry.h"

#include <gmock/gmock.h>

#include <string>
#include <thread>

namespace Fendrel {
namespace {

using testing::ElementsAre;

/// The singletons made (upper case) and freed (lower case) so far.
std::string history;

// Each letter gives a distinct type and thus a singleton of its own.
template <char Name>
struct Single {
    Single() { history += Name; }
    ~Single() { history += static_cast<char>(Name - 'A' + 'a'); }
};

struct NeedsB {
    // Made while NeedsB is still under construction, so B is finished first and must outlive it:
    // the history reads "BN", then "nb".
    Single<'B'>& needed = Executionner<Single<'B'>>::get();
    Single<'N'> own;
};

class SingletonThreads : public testing::Test {
protected:
    void SetUp() override { history.clear(); }
    // Instances left alive would keep the next test's first get() from logging anything.
    void TearDown() override { releaseExecutionners(); }
};

TEST_F(SingletonThreads, AreFreedLastMadeFirstAndMadeAnew) {
    EXPECT_EQ(Executionner<Single<'A'>>::find(), nullptr);
    Executionner<Single<'A'>>::get();
    Executionner<NeedsB>::get();
    Executionner<Single<'A'>>::get();
    releaseExecutionners();
    EXPECT_EQ(Executionner<Single<'A'>>::find(), nullptr);
    Executionner<Single<'A'>>::get();
    EXPECT_EQ(history, "ABNnbaA");
}

TEST_F(SingletonThreads, OneCanBeFreedAlone) {
    Executionner<Single<'A'>>::get();
    const void* const middle = &Executionner<Single<'B'>>::get();
    Executionner<Single<'C'>>::get();
    releaseExecutionners(middle);
    // The address now dangles; it matches no instance, so nothing is freed twice.
    releaseExecutionners(middle);
    EXPECT_EQ(history, "ABCb");
    releaseExecutionners();
    EXPECT_EQ(history, "ABCbca");
}

TEST_F(SingletonThreads, RacingFirstUsesMakeOne) {
    constexpr int kUsers = 4;
    std::vector<std::jthread> users;
    users.reserve(kUsers);
    for (int i = 0; i < kUsers; ++i)
        users.emplace_back([] { Executionner<Single<'A'>>::get(); });
    // Destroying the jthreads joins them, so history is read after they have finished.
    users.clear();
    EXPECT_EQ(history, "A");
}

TEST(Registry, ATakenKeyKeepsItsEntryOrIsRenamed) {
    int first = 0;
    int second = 0;
    Registry<std::string, int*> registry;
    std::string key = "lfo";
    EXPECT_TRUE(registry.addUnique(key, &first));
    EXPECT_FALSE(registry.addUnique(key, &second));
    EXPECT_FALSE(registry.add(key, &second));

    registry.setRenamer([](const std::string& taken) { return taken + "_"; });
    for (const char* expected : {"lfo_", "lfo__"}) {
        // addUnique overwrites key with the name finally used. In the second round "lfo_" is taken
        // too, so renaming repeats until "lfo__".
        key = "lfo";
        registry.addUnique(key, &second);
        EXPECT_EQ(key, expected);
    }
    registry.remove("lfo_");
    EXPECT_EQ(registry.find("lfo_"), nullptr);
    EXPECT_THAT(registry.getValues(), ElementsAre(&first, &second));
}

} // namespace
} // namespace Fendrel
