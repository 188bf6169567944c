// Rewriting a file in place: the new text with the old file's mode, and a
// refusal, with the file left as it is, when the file is no longer the one
// that was read or cannot be rewritten.
#include "replace_file.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "allocation_fault.h"
#include "file_state.h"
#include "stderr_capture.h"

namespace {

struct scratch_directory {
    std::string path;
};

scratch_directory make_scratch() {
    const char* tmp = getenv("TMPDIR");
    std::string name = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/replace_file_test.XXXXXX";
    if (!mkdtemp(&name[0])) ADD_FAILURE() << "mkdtemp";
    return {name};
}

void remove_scratch(const scratch_directory& dir) {
    std::string command = "rm -rf '" + dir.path + "'";
    EXPECT_EQ(system(command.c_str()), 0);
}

void write_text(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

// The text of a regular file; a FIFO is not opened, since that would wait.
std::string read_text(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return "(none)";
    if (!S_ISREG(status.st_mode)) return "(not a file)";
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return "(none)";
    std::string text;
    for (int c = fgetc(file); c != EOF; c = fgetc(file)) text += (char)c;
    fclose(file);
    return text;
}

// The names in the directory, one a line: no temporary file is left.
std::string listing(const scratch_directory& dir) {
    std::string command = "ls -A '" + dir.path + "'";
    FILE* out = popen(command.c_str(), "r");
    std::string text;
    for (int c = fgetc(out); c != EOF; c = fgetc(out)) text += (char)c;
    pclose(out);
    return text;
}

file_state state_of(const std::string& path) {
    file_state state = {};
    EXPECT_TRUE(file_state_of_path(path.c_str(), &state));
    return state;
}

TEST(ReplaceFile, NewTextWithTheModeAndNothingLeftBeside) {
    scratch_directory dir = make_scratch();
    std::string path = dir.path + "/a.c";
    write_text(path, "old text");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    file_state read = state_of(path);
    std::string err = stderr_of([&] { EXPECT_TRUE(replace_file(path.c_str(), "new", 3, &read)); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(read_text(path), "new");
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(listing(dir), "a.c\n");
    remove_scratch(dir);
}

// What happens to the file between its read and its rewrite, and what the
// rewrite says: each leaves the file as the other process made it, and no
// temporary file.
TEST(ReplaceFile, RefusesAFileThatIsNoLongerTheOneRead) {
    const struct {
        const char* what;
        const char* command;  // run in the directory after the read
        const char* message;  // after "minicc-format: "
        const char* listing;
    } cases[] = {
        {"removed", "rm a.c", "cannot rewrite 'A': realpath: No such file or directory\n", ""},
        {"a FIFO now", "rm a.c && mkfifo a.c",
         "cannot rewrite 'A': not a regular file: Invalid argument\n", "a.c\n"},
        {"a directory now", "rm a.c && mkdir a.c",
         "cannot rewrite 'A': not a regular file: Invalid argument\n", "a.c\n"},
        // The same size: only its time of change tells.
        {"written to", "printf 'OLD TEXT' > a.c",
         "error: 'A' changed while it was being formatted; left as it is\n", "a.c\n"},
        // Another file renamed over it, as an editor saves: another inode.
        {"replaced", "printf 'old text' > b.c && mv b.c a.c",
         "error: 'A' changed while it was being formatted; left as it is\n", "a.c\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_directory dir = make_scratch();
        std::string path = dir.path + "/a.c";
        write_text(path, "old text");
        file_state read = state_of(path);
        // Time stamps on some file systems are coarse: the change comes
        // later than any of them could round to.
        usleep(20000);
        std::string command = "cd '" + dir.path + "' && " + c.command;
        ASSERT_EQ(system(command.c_str()), 0);
        std::string after = read_text(path);
        std::string err =
            stderr_of([&] { EXPECT_FALSE(replace_file(path.c_str(), "new", 3, &read)); });
        std::string want = std::string("minicc-format: ") + c.message;
        want.replace(want.find('A'), 1, path);
        EXPECT_EQ(err, want);
        EXPECT_EQ(read_text(path), after);
        EXPECT_EQ(listing(dir), c.listing);
        remove_scratch(dir);
    }
}

// No memory for the temporary file's name: said so, the file as it was.
TEST(ReplaceFile, NoMemoryForTheTemporaryName) {
    scratch_directory dir = make_scratch();
    std::string path = dir.path + "/a.c";
    each_allocation_failing([&](long n) {
        write_text(path, "old text");
        file_state read = state_of(path);
        bool replaced = true;
        std::string err = stderr_of([&] {
            fail_allocation(n);
            replaced = replace_file(path.c_str(), "new", 3, &read);
        });
        if (allocation_failed()) {
            EXPECT_FALSE(replaced);
            EXPECT_EQ(err, "minicc-format: cannot rewrite '" + path +
                               "': malloc: " + strerror(ENOMEM) + "\n");
            EXPECT_EQ(read_text(path), "old text");
        } else {
            EXPECT_TRUE(replaced);
            EXPECT_EQ(read_text(path), "new");
        }
        EXPECT_EQ(listing(dir), "a.c\n");
    });
    remove_scratch(dir);
}

// -i refuses before the read what the read would block on or could never
// rewrite; what is missing or a directory is left to the read to report.
TEST(ReplaceFile, MayReplaceOnlyRegularFilesAndWhatTheReadReports) {
    scratch_directory dir = make_scratch();
    write_text(dir.path + "/a.c", "");
    std::string fifo = dir.path + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        bool may;
    } cases[] = {
        {dir.path + "/a.c", true}, {dir.path, true}, {dir.path + "/missing.c", true}, {fifo, false},
        {"/dev/null", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        bool may = !c.may;
        std::string err = stderr_of([&] { may = may_replace(c.path.c_str()); });
        EXPECT_EQ(may, c.may);
        EXPECT_EQ(err, c.may ? ""
                             : "minicc-format: cannot rewrite '" + c.path +
                                   "': not a regular file: Invalid argument\n");
    }
    remove_scratch(dir);
}

// Two states are the same file untouched only when every field agrees.
TEST(FileState, EveryFieldTellsStatesApart) {
    const file_state base = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_TRUE(same_file_state(&base, &base));
    for (int field = 0; field < 7; field++) {
        SCOPED_TRACE(field);
        file_state other = base;
        switch (field) {
        case 0: other.device++; break;
        case 1: other.inode++; break;
        case 2: other.size++; break;
        case 3: other.modified_seconds++; break;
        case 4: other.modified_nanoseconds++; break;
        case 5: other.changed_seconds++; break;
        default: other.changed_nanoseconds++; break;
        }
        EXPECT_FALSE(same_file_state(&other, &base));
        EXPECT_FALSE(same_file_state(&base, &other));
    }
}

TEST(FileState, NoneForWhatCannotBeLookedAt) {
    file_state state;
    EXPECT_FALSE(file_state_of_path("/nonexistent/a.c", &state));
    EXPECT_FALSE(file_state_of_descriptor(-1, &state));
    EXPECT_TRUE(file_state_of_descriptor(0, &state) || errno == EBADF);
}

}  // namespace
