#include "platform/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t mib = 1 << 20;
constexpr std::size_t large_page = 2 * mib;
const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// A fresh anonymous mapping of which nothing is brought in yet, in small pages only, so that what
// is resident is exactly what was written or asked for. `block` starts on a large page's edge, as
// a large block from the C library does, and the mapping goes on past its end.
struct mapping {
    char* start = nullptr;
    std::size_t length;
    char* block = nullptr;

    explicit mapping(std::size_t block_size, int protection = PROT_READ | PROT_WRITE)
        : length(block_size + 3 * large_page) {
        void* p =
            ::mmap(nullptr, length, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) {
            return;
        }
        start = static_cast<char*>(p);
        (void)::madvise(start, length, MADV_NOHUGEPAGE);
        const auto at = reinterpret_cast<std::uintptr_t>(start);
        block = reinterpret_cast<char*>((at + large_page - 1) & ~(large_page - 1));
    }
    ~mapping() {
        if (start != nullptr) {
            ::munmap(start, length);
        }
    }
    mapping(const mapping&) = delete;
    mapping& operator=(const mapping&) = delete;

    // How far from `block` the last resident page reaches; 0 when none is.
    std::size_t resident_end() const {
        const std::size_t from = static_cast<std::size_t>(block - start);
        std::vector<unsigned char> in((length - from + page - 1) / page);
        if (::mincore(block, length - from, in.data()) != 0) {
            ADD_FAILURE() << "mincore: " << std::strerror(errno);
            return 0;
        }
        for (std::size_t i = in.size(); i > 0; --i) {
            if ((in[i - 1] & 1) != 0) {
                return i * page;
            }
        }
        return 0;
    }
};

bool kernel_brings_pages_in() {
#ifdef MADV_POPULATE_WRITE
    mapping m(page);
    return m.block != nullptr && ::madvise(m.block, page, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

// Polls until `done` holds; false only after a very long while, so that a thread that never does
// its work fails the test rather than hangs it.
template <class Done> bool eventually(Done done) {
    for (int i = 0; i < 30000; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

class FillAhead : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!kernel_brings_pages_in()) {
            GTEST_SKIP() << "this kernel does not bring pages in on request";
        }
    }
};

// The filler writes the block front to back and says so as it goes: the pages ahead of it come in
// up to nearly `reach` past what it wrote, never further and never past the block's end, and what
// it wrote stays as it wrote it.
TEST_F(FillAhead, BringsPagesInAheadOfTheFillerButNoFurther) {
    const std::size_t size = 40 * mib + 12345; // ends within a page
    mapping m(size);
    ASSERT_NE(m.block, nullptr);
    platform::fill_ahead ahead;
    ahead.follow(m.block, size, 0);
    ASSERT_TRUE(ahead.following());
    const std::size_t whole_pages = size / page * page;
    std::size_t written = 0;
    for (const std::size_t n :
         {std::size_t{0}, 1 * mib, 3 * mib + 1, 17 * mib + 5, 38 * mib, size - 1, size}) {
        std::memset(m.block + written, static_cast<int>('a' + n % 26), n - written);
        written = n;
        ahead.filled(n);
        const std::size_t least =
            std::min(whole_pages, n + platform::fill_ahead::reach - large_page);
        EXPECT_TRUE(eventually([&] { return m.resident_end() >= least; }))
            << "after " << n << " bytes, brought in only " << m.resident_end();
        EXPECT_LE(m.resident_end(), std::max(n + platform::fill_ahead::reach, written + page))
            << "after " << n << " bytes";
        EXPECT_LE(m.resident_end(), (size + page - 1) / page * page) << "past the block's end";
    }
    std::size_t at = 0;
    for (const std::size_t n :
         {std::size_t{0}, 1 * mib, 3 * mib + 1, 17 * mib + 5, 38 * mib, size - 1, size}) {
        const auto expected = static_cast<char>('a' + n % 26);
        EXPECT_EQ(std::count(m.block + at, m.block + n, expected), std::ptrdiff_t(n - at));
        at = n;
    }
}

// Once a block is let go, nothing of it comes in any more, whatever the filler says; the next
// block followed comes in as the first did.
TEST_F(FillAhead, ABlockLetGoIsTouchedNoMore) {
    const std::size_t size = 24 * mib;
    mapping first(size);
    mapping second(size);
    ASSERT_NE(first.block, nullptr);
    ASSERT_NE(second.block, nullptr);
    platform::fill_ahead ahead;
    ahead.follow(first.block, size, 0);
    ahead.filled(0);
    ASSERT_TRUE(eventually([&] { return first.resident_end() > 0; }));
    ahead.let_go();
    EXPECT_FALSE(ahead.following());
    const std::size_t held = first.resident_end();
    ahead.filled(size); // heard by nobody

    // One thread serves both blocks, in order: once the second is in, the first was left alone.
    ahead.follow(second.block, size, 0);
    ahead.filled(size);
    EXPECT_TRUE(eventually([&] { return second.resident_end() == size; }));
    EXPECT_EQ(first.resident_end(), held);
    EXPECT_LE(held, platform::fill_ahead::reach);
}

// A block too small to be worth a thread, and one whose pages the kernel will not bring in for
// writing: neither is followed for long, and the filler notices nothing.
TEST_F(FillAhead, BlocksNotWorthItOrRefusedAreLeftToTheFiller) {
    mapping small(1 * mib);
    mapping read_only(16 * mib, PROT_READ);
    ASSERT_NE(small.block, nullptr);
    ASSERT_NE(read_only.block, nullptr);
    platform::fill_ahead ahead;
    ahead.follow(small.block, 1 * mib, 0);
    EXPECT_FALSE(ahead.following());
    ahead.filled(1 * mib);
    EXPECT_EQ(small.resident_end(), 0u);

    ahead.follow(read_only.block, 16 * mib, 0);
    EXPECT_TRUE(eventually([&] { return !ahead.following(); })) << "a refused block is followed";
    ahead.filled(16 * mib); // no thread asked any more, nothing thrown
}

} // namespace
