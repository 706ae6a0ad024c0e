// The system's lock on a file: refused to a second lock of the file in the
// same program, free again once its holder lets go, and naming its holder.

#include "platform/file_lock.h"
#include "support/test_folder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Outcome = platform::FileLock::Outcome;

TEST(FileLock, IsHeldByOneLockOfTheFileAtATime)
{
    TestFolder folder;
    const QString path = folder.qpath() + QStringLiteral("/a.lock");
    std::optional<platform::FileLock> first(path);
    platform::FileLock second(path);
    ASSERT_EQ(first->tryLock(), Outcome::Taken);
    EXPECT_EQ(first->tryLock(), Outcome::Taken) << "held already";
    EXPECT_EQ(second.tryLock(), Outcome::HeldElsewhere);
    EXPECT_FALSE(second.isLocked());
    EXPECT_EQ(second.holder(), QCoreApplication::applicationPid());

    first.reset();
    EXPECT_EQ(second.tryLock(), Outcome::Taken) << "let go with its holder";
    EXPECT_TRUE(second.isLocked());
}

TEST(FileLock, FailsWhereNoFileCanBeMade)
{
    TestFolder folder;
    platform::FileLock lock(folder.qpath() + QStringLiteral("/no such folder/a.lock"));
    EXPECT_EQ(lock.tryLock(), Outcome::Failed);
    EXPECT_FALSE(lock.isLocked());
}

// What a program that finds the lock held reads of its holder.
struct HolderCase
{
    const char* what;
    QByteArray contents;
    std::optional<qint64> holder;
};

class LockHolder : public ::testing::TestWithParam<HolderCase>
{
};

TEST_P(LockHolder, IsTheProcessIdOfTheFilesFirstLine)
{
    TestFolder folder;
    folder.write("a.lock", GetParam().contents);
    const platform::FileLock lock(folder.qpath() + QStringLiteral("/a.lock"));
    EXPECT_EQ(lock.holder(), GetParam().holder);
}

INSTANTIATE_TEST_SUITE_P(Files, LockHolder,
                         ::testing::Values(HolderCase{"this_release", "4242\n", 4242},
                                           HolderCase{"an_earlier_release",
                                                      "4242\nMiramido\nhost\n", 4242},
                                           HolderCase{"empty", "", std::nullopt},
                                           HolderCase{"not_a_number", "Miramido\n", std::nullopt},
                                           HolderCase{"no_process", "0\n", std::nullopt}),
                         [](const auto& info) { return info.param.what; });

} // namespace
