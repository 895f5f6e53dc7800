// Registry values read as bounded, terminated text whatever their type, on a private key of
// the test's own.
#include "device/registry.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>

// Checks two layers of the same conversion: first registryDataToText on byte arrays in memory,
// then readRegistryText on values written to a real key. The RegistryKey fixture creates that key
// before the test body and removes it afterwards, so the second test can write values of several
// types and read each back through one shared output buffer.
TEST(RegistryText, RawDataIsCutAndTerminated) {
    BYTE data[300];
    memset(data, 'x', sizeof(data));
    char out[REGISTRY_TEXT_BYTES + 1];
    // Filled with non-zero bytes so that a missing terminator can't be hidden by a zero already
    // there.
    memset(out, '?', sizeof(out));
    registryDataToText(data, 255, out, sizeof(out));   // no NUL in the data
    EXPECT_EQ(strlen(out), 255u);

    // Eight bytes hold seven characters and the terminator, so 255 bytes of input are cut to
    // seven.
    char small[8];
    registryDataToText(data, 255, small, sizeof(small));
    EXPECT_STREQ(small, "xxxxxxx");

    const BYTE embedded[] = {'1', '2', 0, '3'};
    registryDataToText(embedded, sizeof(embedded), out, sizeof(out));
    EXPECT_STREQ(out, "12");

    registryDataToText(embedded, 0, out, sizeof(out));
    EXPECT_STREQ(out, "");
}

class RegistryKey : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test programs running at the same time off each other's
        // key.
        snprintf(path, sizeof(path), "Software\\TarvixTests\\registry-%lu", (unsigned long)GetCurrentProcessId());
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        RegCloseKey(key);
        RegDeleteKeyA(HKEY_CURRENT_USER, path);
    }
    char path[128];
    HKEY key = NULL;
};

TEST_F(RegistryKey, ValuesOfEveryTypeReadAsText) {
    const char* sz = "12 apples";
    RegSetValueExA(key, "sz", 0, REG_SZ, (const BYTE*)sz, (DWORD)strlen(sz) + 1);
    const DWORD dword = 0x31;   // the bytes '1', 0, 0, 0
    // Little-endian storage puts 0x31 first, so the text ends at the second byte and reads "1".
    RegSetValueExA(key, "dword", 0, REG_DWORD, (const BYTE*)&dword, sizeof(dword));
    BYTE full[255];
    memset(full, '7', sizeof(full));   // exactly the buffer, with no terminator
    RegSetValueExA(key, "binary", 0, REG_BINARY, full, sizeof(full));
    std::string tooLong(300, '5');
    RegSetValueExA(key, "long", 0, REG_SZ, (const BYTE*)tooLong.c_str(), (DWORD)tooLong.size() + 1);

    char out[REGISTRY_TEXT_BYTES + 1];
    ASSERT_EQ(readRegistryText(key, "sz", out, sizeof(out)), 1);
    EXPECT_STREQ(out, "12 apples");
    ASSERT_EQ(readRegistryText(key, "dword", out, sizeof(out)), 1);
    EXPECT_STREQ(out, "1");
    ASSERT_EQ(readRegistryText(key, "binary", out, sizeof(out)), 1);
    EXPECT_EQ(std::string(out), std::string(255, '7'));
    // The buffer still holds the 255 sevens of the previous read, so the empty string expected
    // next shows that a failed read clears it.
    EXPECT_EQ(readRegistryText(key, "long", out, sizeof(out)), 0);   // does not fit: not read
    EXPECT_STREQ(out, "");
    EXPECT_EQ(readRegistryText(key, "missing", out, sizeof(out)), 0);
    EXPECT_STREQ(out, "");
}
