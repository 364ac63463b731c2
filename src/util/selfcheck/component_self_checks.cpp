/*
 * Puts each component through a small fixed scenario and compares the outcome with literal
 * expected values. A failed expectation shows only as false, without saying which one it was. The
 * ownership checks use test classes that report their own destruction through a counter or a log
 * that outlives them, and inner braces fix the moment when owners go. Those counts and logs run on
 * through a check, so a later expectation includes what earlier blocks destroyed.
 */
#include "util/selfcheck/component_self_checks.h"

#include <cstring>
#include <string>
#include <vector>

#include "util/container/ordered_map.h"
#include "util/container/sorted_vector_map.h"
#include "util/fs/glob_match.h"
#include "util/fs/path.h"
#include "util/functional/any.h"
#include "util/functional/function.h"
#include "util/memory/intrusive_ref.h"
#include "util/memory/linked_ptr.h"
#include "util/memory/shared_ptr.h"
#include "util/sax/xml_reader_impl.h"
#include "util/stream/snstream.h"

namespace prj {

namespace {

// ---- Test classes of the checks ----

int TestFunc0() {
    return 0;
}
int TestFunc1(short value) {
    return value + 10;
}
struct TestFunc2 {
    int operator()(short value) const { return value + 20; }
};
struct TestObj3 {
    int Func30() { return 30; }
    int Func31() { return 31; }
};

// refcount starts at 1, which stands for the creator's own reference: a release without a prior
// retain deletes the object.
class CountedBase {
public:
    explicit CountedBase(int* deletions) : deletions_(deletions) {}
    virtual ~CountedBase() { ++*deletions_; }
    int32_t refcount = 1;

private:
    int* deletions_;
};
CountedBase* ref_retain(CountedBase* p) {
    if (p != nullptr) ++p->refcount;
    return p;
}
void ref_release(CountedBase* p) {
    if (p != nullptr && p->refcount-- == 1) delete p;
}

struct LinkedBase {
    explicit LinkedBase(int* deletions) : deletions(deletions) {}
    virtual ~LinkedBase() { ++*deletions; }
    int* deletions;
};
struct LinkedDerived : LinkedBase {
    using LinkedBase::LinkedBase;
};

struct LoggedBase {
    explicit LoggedBase(std::ostream* log) : log(log) {}
    virtual ~LoggedBase() { *log << "B"; }
    std::ostream* log;
};
// The derived destructor runs before the base one, so destroying one of these through its base
// leaves DB in the log.
struct LoggedDerived : LoggedBase {
    using LoggedBase::LoggedBase;
    ~LoggedDerived() override { *log << "D"; }
};
struct Self : enable_shared_from_this<Self> {};

}  // namespace

bool any_self_check() {
    const any value(123);
    return any_cast<int>(value) == 123;
}

std::span<const GlobCheckCase> glob_check_cases() {
    // The flags decide some results: * against a/b is expected to match with 0 but not with 2, and
    // * against .a with 0 but not with 6.
    static const GlobCheckCase kCases[] = {
        {"ba", "ba", 0, 0},         {"ba", "bana", 0, 1},        {"ba*", "ba", 0, 0},
        {"ba*", "bana", 0, 0},      {"ba*na", "bana", 0, 0},     {"ba*na", "banana", 0, 0},
        {"ba*na", "banana~", 0, 1}, {"*", "a/b", 0, 0},          {"*", "a/b", 2, 1},
        {"*/*", "a/b", 2, 0},       {"*?*", "a/b", 2, 1},        {"[abc]", "a", 0, 0},
        {"[abc]", "d", 0, 1},       {"[!abc]", "a", 0, 1},       {"[!abc]", "d", 0, 0},
        {"*", "foo.c", 6, 0},       {"*.*", "foo.c", 6, 0},      {"*.[abc]", "foo.c", 6, 0},
        {"*.[abc]", "foo.h", 6, 1}, {"*.[!abc]", "foo.c", 6, 1}, {"*.[!abc]", "foo.h", 6, 0},
        {"*", ".a", 0, 0},          {"*", ".a", 6, 1},           {"*/*", "a/.b", 6, 1},
        {"*/*", "a/.b", 2, 0},      {"*b/c*", "ab/cd", 6, 0},    {"*c", "foo.c", 6, 0},
        {".*", ".", 6, 0},          {".*", "..", 6, 0},          {".*", ".a", 6, 0},
    };
    return kCases;
}

bool glob_self_check() {
    bool ok = true;
    // The call stands before && ok, so the remaining cases still run after a failure.
    for (const GlobCheckCase& c : glob_check_cases())
        ok = glob_match(c.pattern, c.text, c.flags) == c.result && ok;
    return ok;
}

bool path_self_check() {
    const std::string path = std::string("/home/disk2/ram") + "/" + (std::string("test") + ".bin");
    return fs_basename(path) == "test.bin" && fs_dirname(path) == "/home/disk2/ram" &&
           fs_extension(path) == ".bin" && fs_stem(path) == "test";
}

// Covers a free function, a function object and member functions, which take the object as their
// first argument. The expected 11 is 1 + 10 and the 22 is 2 + 20.
bool function_self_check() {
    function<int()> f0(&TestFunc0);
    function<int(short)> f1(&TestFunc1);
    function<int(short)> f2 = TestFunc2();
    function<int(TestObj3*)> f30(&TestObj3::Func30);
    function<int(TestObj3*)> f31(&TestObj3::Func31);
    TestObj3 object;
    return f0() == 0 && f1(1) == 11 && f2(2) == 22 && f30(&object) == 30 && f31(&object) == 31;
}

bool intrusive_ref_self_check() {
    int deletions = 0;
    CountedBase* object = new CountedBase(&deletions);
    bool ok = object->refcount == 1;
    {
        // The true argument is expected to make ref take a reference of its own, 1 to 2. The
        // creator's reference is then released by hand, so ref alone holds the object and its end
        // deletes it, once.
        intrusive_ref<CountedBase> ref(object, true);
        ok = ok && object->refcount == 2;
        ref_release(object);
        ok = ok && object->refcount == 1;
    }
    return ok && deletions == 1;
}

bool linked_ptr_self_check() {
    int deletions = 0;
    { linked_ptr<LinkedBase> alone(new LinkedDerived(&deletions)); }
    bool ok = deletions == 1;
    {
        std::vector<linked_ptr<LinkedBase>> copies;
        linked_ptr<LinkedBase> p(new LinkedDerived(&deletions));
        copies.push_back(p);
        copies.push_back(p);
        copies.pop_back();
        // p and the one copy left in the vector share the object. Resetting p must not delete it;
        // the end of the vector does, which raises deletions from 1 to 2.
        ok = ok && p.use_count() == 2;
        p.reset();
        ok = ok && deletions == 1 && copies[0].use_count() == 1;
    }
    ok = ok && deletions == 2;
    {
        linked_ptr<LinkedBase> a(new LinkedBase(&deletions));
        linked_ptr<LinkedBase> b(a);
        linked_ptr<LinkedBase> c(a);
        LinkedBase* shared = a.get();
        linked_ptr<LinkedBase> lone(new LinkedBase(&deletions));
        LinkedBase* single = lone.get();
        a.swap(lone);
        // The swap trades places in the sharing groups: a now holds the single object alone, while
        // lone joins b and c around the shared one, hence 3. Leaving the block destroys both
        // objects, 2 to 4.
        ok = ok && a.alone() && a.get() == single && lone.get() == shared && lone.use_count() == 3;
    }
    return ok && deletions == 4;
}

bool sorted_map_self_check() {
    sorted_vector_map<std::string, int> map;
    const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog"};
    int value = 1;
    // The word "the" comes first and seventh. The second insert is expected to leave the value 1
    // in place, so nine words give eight entries.
    for (const char* word : words) map.insert({word, value++});
    bool ok = map.find("the") != map.end() && map.find("the")->second == 1 && map.size() == 8;
    map["quick"] = 100;
    ok = ok && static_cast<int>(map["quick"]) == 100;
    map["quick"] = 101;
    ok = ok && static_cast<int>(map["quick"]) == 101;
    map["quick"] = 100;
    map["quick"] = 101;
    ok = ok && static_cast<int>(map["quick"]) == 100;
    ok = ok && static_cast<int>(map["cat"]) == 0 && map.find("cat") != map.end();

    ordered_map<std::string, int> ordered(true);
    // Index 6 is the repeated "the", so the last round takes word 7, "lazy", instead.
    for (int i = 0; i < 7; ++i) ordered.insert_or_assign(words[i == 6 ? 7 : i], i);
    // With true passed to the constructor, assigning to an existing key is expected to move it to
    // the end.
    ordered.insert_or_assign("the", 10);
    std::string order;
    for (auto entry : ordered) order += entry.first + " ";
    return ok && order == "quick brown fox jumps over lazy the ";
}

bool shared_ptr_self_check() {
    char buffer[32] = {};
    osnstream log(buffer, sizeof buffer);
    bool ok = true;
    {
        shared_ptr<int> first(new int(12));
        shared_ptr<int> second = first;
        weak_ptr<int> weak(second);
        *first = 120;
        // There is one weak_ptr, yet a weak count of 2 is expected: the owners together account
        // for the other. Once they are gone, as at the end of this check, the count is 1.
        ok = ok && first.use_count() == 2 && first.weak_count() == 2 && *second == 120 && *weak.lock() == 120;
    }
    { shared_ptr<LoggedBase> owner(new LoggedDerived(&log)); }
    ok = ok && std::strcmp(log.str(), "DB") == 0;
    {
        shared_ptr<int> owner(new int(1), [&log](int* p) {
            log << "dtor";
            delete p;
        });
    }
    ok = ok && std::strcmp(log.str(), "DBdtor") == 0;
    {
        shared_ptr<Self> owner(new Self);
        ok = ok && owner->shared_from_this().use_count() == 2;
        // No shared_ptr ever holds this object, so shared_from_this has to throw; getting past the
        // call is the failure.
        Self unowned;
        try {
            unowned.shared_from_this();
            ok = false;
        } catch (const bad_weak_ptr&) {
        }
    }
    weak_ptr<int> weak;
    { weak = shared_ptr<int>(new int(3)); }
    return ok && weak.expired() && !weak.lock() && weak.weak_count() == 1;
}

bool snstream_self_check() {
    char first[8];
    osnstream a(first, sizeof first);
    a << 1234;
    // Seven of the eight bytes are usable: "1234 ab" fills them and the newline is refused, which
    // puts the stream into its failure state.
    char second[8];
    osnstream b(second, sizeof second);
    b << 1234 << " ab\n";
    return std::strcmp(a.str(), "1234") == 0 && std::strcmp(b.str(), "1234 ab") == 0 && b.fail();
}

bool sax_reader_self_check() {
    // Only the creation is checked; no document is parsed.
    const shared_ptr<xml::sax::XMLReader> reader = xml::sax::createXMLReader();
    return static_cast<bool>(reader);
}

}  // namespace prj
