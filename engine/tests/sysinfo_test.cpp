/*
 * Checks TSystem in two ways: the static helpers and ApplyVersion get fixed inputs with known
 * answers, while the last test gathers real data about the running process through InitSystemInfo
 * and the global SystemInfo pointer. That last test pins the program name, so it passes just under
 * an executable called engine_sysinfo_test, and it ends by giving the global back with
 * DoneSystemInfo.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "engine/sysinfo.h"

TEST(SysInfo, VersionWord)
{
    TSystem s;
    s.ApplyVersion(0x0A03, ""); // Windows 3.1: major 3 in the low byte, minor 10 in the high byte
    EXPECT_EQ(s.VersionText, "3.10");
    EXPECT_FALSE(s.IsWindows95);
    EXPECT_EQ(s.WindowsVersion, "3.10");
    s.ApplyVersion(0x5F03, ""); // 3.95
    EXPECT_TRUE(s.IsWindows95);
    EXPECT_EQ(s.WindowsVersion, "Windows 95 (3.95)");
    s.ApplyVersion(0x5F03, "4.00.950");
    EXPECT_EQ(s.WindowsVersion, "Windows 95 (4.00.950)");
    // 0xDF is 0x5F with its top bit added, so this word differs from the 3.95 case in bit 15
    // alone; that bit must turn the Windows 95 answer off.
    s.ApplyVersion(0xDF03, ""); // bit 15 set
    EXPECT_FALSE(s.IsWindows95);
}

TEST(SysInfo, ProcessorNames)
{
    const char *names[] = {"P0", "8086", "80286", "80386", "80486", "Pentium", "Pentium Pro", "P7"};
    for (int f = 0; f < 8; ++f)
        EXPECT_EQ(TSystem::ProcessorName(static_cast<int16_t>(f)), names[f]);
    EXPECT_EQ(TSystem::ProcessorName(15), "P15");
    TSystem s;
    std::string name = s.GetProcessorName();
    EXPECT_EQ(name, TSystem::ProcessorName(s.ProcessorType));
#if defined(__x86_64__)
    EXPECT_GE(s.ProcessorType, 6);
#endif
}

TEST(SysInfo, UserNameAndConfigFolder)
{
    EXPECT_EQ(TSystem::UserNameFrom("Ada Lovelace,Room 1,,", "ada"), "Ada Lovelace");
    EXPECT_EQ(TSystem::UserNameFrom("Ada Lovelace   ", "ada"), "Ada Lovelace");
    EXPECT_EQ(TSystem::UserNameFrom("", "ada"), "ada");
    EXPECT_EQ(TSystem::UserNameFrom(",,,", "ada"), "ada");
    EXPECT_EQ(TSystem::UserNameFrom(nullptr, "ada"), "ada");
    // The result is cut at 29 characters: 12 for the first name and its space, 11 for the second
    // and its space, 6 of the third.
    EXPECT_EQ(TSystem::UserNameFrom("Bartholomew Maximilian Longname-Smythe", "b"),
              "Bartholomew Maximilian Longna");

    EXPECT_EQ(TSystem::ConfigDirFrom("/x/cfg", "/home/u"), "/x/cfg/orvande");
    EXPECT_EQ(TSystem::ConfigDirFrom("/x/cfg/", "/home/u"), "/x/cfg/orvande");
    EXPECT_EQ(TSystem::ConfigDirFrom("", "/home/u"), "/home/u/.config/orvande");
    // A relative first argument is passed over like an empty one, and the slash ending the home
    // folder is not doubled.
    EXPECT_EQ(TSystem::ConfigDirFrom("relative", "/home/u/"), "/home/u/.config/orvande");
    EXPECT_EQ(TSystem::ConfigDirFrom(nullptr, nullptr), "/.config/orvande");
}

TEST(SysInfo, GatheredFromThisProcess)
{
    InitSystemInfo();
    ASSERT_NE(SystemInfo, nullptr);
    const TSystem &s = *SystemInfo;
    EXPECT_EQ(s.ProgramName, "engine_sysinfo_test");
    EXPECT_EQ(s.ProgramPath, s.ProgramDir + "/" + s.ProgramName);
    EXPECT_EQ(s.ProgramExt, "");
    EXPECT_NE(s.ProgramDir.back(), '/');
    EXPECT_EQ(s.SystemDir, s.ProgramDir);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(s.CurrentDir, cwd);
    EXPECT_NE(s.WindowsDir.find("orvande"), std::string::npos);
    EXPECT_FALSE(s.UserName.empty());
    EXPECT_LE(s.UserName.size(), 29u);
    EXPECT_FALSE(s.IsWindows95);
    EXPECT_EQ(s.ScreenWidth, 0);
    EXPECT_GT(s.FreeMemory(), 0);
    EXPECT_EQ(s.FreeResources(), 100);
    SystemInfo->SetScreenSize(1920, 1080);
    EXPECT_EQ(SystemInfo->ScreenWidth, 1920);
    DoneSystemInfo();
    EXPECT_EQ(SystemInfo, nullptr);
}
