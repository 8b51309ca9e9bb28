#include "platform/net/IdentitySecretStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kelvane::net {
namespace {

TEST(IdentitySecretStore, CreatesAPrivateSecretOnceAndReadsItBack) {
    auto dir = std::filesystem::temp_directory_path() / ("kelvane-secret-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::string path = (dir / "sub" / "identity").string();

    auto first = IdentitySecretStore::LoadOrCreate(path);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size(), 64u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(IdentitySecretStore::LoadOrCreate(path), first);
    EXPECT_NE(IdentitySecretStore::Generate(), *first);

    ::chmod(path.c_str(), 0644);  // widened by someone: narrowed again on read
    EXPECT_EQ(IdentitySecretStore::LoadOrCreate(path), first);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An unusable file is reported, never overwritten.
    std::ofstream(path, std::ios::trunc) << "";
    EXPECT_FALSE(IdentitySecretStore::LoadOrCreate(path).has_value());
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kelvane::net
