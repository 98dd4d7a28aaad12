/*
 * Checks Base64, zlib and key permutation code against fixed answers and round trips, and checks
 * what the decoders tolerate or refuse.
 */
#include "engine/base/text/Base64.h"
#include "engine/base/text/Compression.h"
#include "engine/base/text/Crypt.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

TEST(Base64, EncodesWithoutPaddingAndDecodesWhateverComes) {
    const char* texts[] = {"", "TQ", "TWE", "TWFu"};
    for (std::size_t length = 0; length < 4; ++length)
        EXPECT_EQ(Mvn::base64Encode("Man", length), texts[length]);
    // Padding, white space and a byte outside the alphabet are all passed over, so the four
    // spellings give the same two bytes.
    for (const char* text : {"TWE", "TWE=", "T W\nE", "T\xFFWE"})
        EXPECT_EQ(Mvn::base64Decode(text), "Ma");
    // Five characters carry 30 bits: three whole bytes come out and the six bits left over are
    // dropped.
    EXPECT_EQ(Mvn::base64Decode("TWFuT"), "Man");

    std::string bytes(256, '\0');
    std::iota(bytes.begin(), bytes.end(), 0);
    EXPECT_EQ(Mvn::base64Decode(Mvn::base64Encode(bytes.data(), bytes.size())), bytes);
}

TEST(Compression, RoundTripsAndRefusesDamageAndBombs) {
    const std::string plain(100000, 'a');
    const std::string stream = Fendrel::deflateZlib(plain).value();
    EXPECT_TRUE(Fendrel::looksCompressed(stream));
    EXPECT_EQ(Fendrel::inflateZlib(stream, plain.size()), plain);
    EXPECT_EQ(Fendrel::inflateZlib(Fendrel::deflateZlib("").value()), "");

    // The limit is inclusive: 100000 bytes pass a limit of 100000 and fail one of 99999.
    EXPECT_FALSE(Fendrel::inflateZlib(stream, plain.size() - 1));
    // A zlib stream ends in a checksum, so losing even the last byte must be noticed.
    EXPECT_FALSE(Fendrel::inflateZlib(stream.substr(0, stream.size() - 1)));
    EXPECT_FALSE(Fendrel::inflateZlib("xylophone"));
}

TEST(Crypt, TheFirstFourKeyBytesChooseAPermutationThatTheInverseUndoes) {
    const Mvn::Crypt crypt("keys");
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(crypt.getInverse()[crypt.getPermutation()[byte]], byte);
    EXPECT_EQ(Mvn::Crypt("keystone").getPermutation(), crypt.getPermutation());
    for (const char* other : {"Keys", "kEys", "keYs", "keyS", ""})
        EXPECT_NE(Mvn::Crypt(other).getPermutation(), crypt.getPermutation()) << other;
}

TEST(Crypt, TheInstrumentUidThatSavedStatesCarryStaysTheSame) {
    EXPECT_EQ(Mvn::GlobalCrypt::getInstance().getItem(Mvn::GlobalCrypt::kInstrumentUid), "MvnInstrument");
}

} // namespace
