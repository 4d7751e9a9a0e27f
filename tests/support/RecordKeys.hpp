// Checks shared by the tests of stored records: which keys a record writes, which keys it cannot
// do without and which it may lack.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/model/Coding.hpp"

namespace lumetrax::testsupport {

inline std::set<std::string> keysOf(const Json& j) {
    std::set<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.insert(k);
    return keys;
}

// Each of `keys`, missing or null, makes reading `full` fail as a whole.
template <class Record>
void expectEachKeyRequired(const Json& full, const std::set<std::string>& keys) {
    for (const std::string& key : keys) {
        SCOPED_TRACE("key " + key);
        Json j = full;
        j.erase(key);
        EXPECT_THROW(Coding::read<Record>(j), CodingError);
        j[key] = nullptr;
        EXPECT_THROW(Coding::read<Record>(j), CodingError);
    }
}

// Every key `value` writes is required.
template <class Record>
void expectEachKeyRequired(const Record& value) {
    const Json full = value.toJSON();
    expectEachKeyRequired<Record>(full, keysOf(full));
}

// Each of `keys`, missing or null, reads as none and is left out when the record is written again.
template <class Record>
void expectEachKeyOptional(const Json& full, const std::set<std::string>& keys) {
    for (const std::string& key : keys) {
        SCOPED_TRACE("key " + key);
        Json without = full;
        without.erase(key);
        EXPECT_EQ(Coding::read<Record>(without).toJSON(), without);
        Json withNull = full;
        withNull[key] = nullptr;
        EXPECT_EQ(Coding::read<Record>(withNull).toJSON(), without);
    }
}

}  // namespace lumetrax::testsupport
