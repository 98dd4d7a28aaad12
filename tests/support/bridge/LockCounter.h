// Counts the mutexes that a thread locks, by standing in for the system's lock call in the test program. It sees every
// lock that code linked into the program takes, JUCE's among them. Linux only.
#pragma once

namespace Testing {

/// How many mutexes the calling thread has locked so far.
int countLocksOfThisThread();

} // namespace Testing
