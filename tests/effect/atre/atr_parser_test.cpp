/*
 * Feeds short attribute texts to AtrParser and compares the trees with the one-line dumps of
 * DumpAtrTree, then goes the other way: trees built by hand are written as plain or XML text,
 * compared byte for byte and read back. Most cases run through the fixture's Parse, which parses
 * without a root, dumps the chain and deletes it. Error text stays in a parser between calls, so
 * the table tests make a new parser for each case. The heap's byte count shows whether nodes were
 * released.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "effect/atre/atr_def_analyzer.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/atr_parser.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_file_access.h"
#include "atr_tree_dump.h"
#include "support/effect/effect_heap.h"

using testsupport::DumpAtrTree;
using testsupport::EffectHeap;

namespace {

// The reader's messages as Shift-JIS bytes.
const std::string kInvalidToken =
    "\x83\x67\x81\x5b\x83\x4e\x83\x93\x82\xaa\x95\x73\x90\xb3\x82\xc5\x82\xb7\x81\x42";
const std::string kInvalidEnd = "\x95\x73\x90\xb3\x82\xc8\x8f\x49\x97\xb9\x81\x42";
const std::string kLine = "\x8d\x73\x96\xda";  // "行目"

// One message as the parser stores it, with its own line end, so two errors from one text are
// simply two results joined. LineError(3, m) gives "[3", the bytes of kLine, "] : ", m and a
// newline.
std::string LineError(int line, const std::string& message) {
    return "[" + std::to_string(line) + kLine + "] : " + message + "\n";
}

// The open element's name comes first, then the name in the end tag that was met. The result has
// no line number or newline, so it goes through LineError.
std::string ClosedBefore(const std::string& open, const std::string& closing) {
    return open + "\x82\xaa\x95\xc2\x82\xb6\x82\xe7\x82\xea\x82\xe9\x91\x4f\x82\xc9" + closing +
           "\x82\xaa\x95\xc2\x82\xb6\x82\xe7\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x42";
}

// Every node of a top-level chain.
std::string DumpChain(AtrNode* node) {
    // A refused text gives "null", which no tree dump can equal because a dump has its brackets
    // even for an empty element.
    if (node == nullptr) return "null";
    std::string out;
    for (; node != nullptr; node = node->GetNext()) out += DumpAtrTree(node);
    return out;
}

class AtrParserTest : public testing::Test {
protected:
    // As a fixture member the heap outlives every parser, string and node made in a test body. The
    // size, 4u << 20, is 4,194,304.
    EffectHeap m_Heap{4u << 20};

    // The chain parsed without a root, dumped, then deleted.
    std::string Parse(AtrParser& parser, const char* text) {
        // With no root given, the top-level nodes come back as a sibling chain that the caller
        // must delete.
        AtrNode* chain = parser.ParseText(text, nullptr);
        if (chain != nullptr) {
            EXPECT_EQ(chain->GetParent(), nullptr);
            EXPECT_EQ(chain->GetPrev(), nullptr);
        }
        const std::string dump = DumpChain(chain);
        while (chain != nullptr) {
            // The next pointer has to be read before the delete, because the node is gone
            // afterwards. Child nodes go with their parent, so walking the top level is enough.
            AtrNode* next = chain->GetNext();
            AtrDeleteNode(chain, nullptr);
            chain = next;
        }
        return dump;
    }
};

// Expected dumps read name[flags in hex]{attributes}<data>(children), with a letter before each
// value for its type. In the first case 2.5 appears as f40200000, its float bits.
TEST_F(AtrParserTest, ReadsBothDialectsValuesAndContent) {
    struct Case {
        const char* what;
        const char* text;
        const char* dump;
    };
    // Spacing and quotes decide the type. In "x = 1/>" the slash joins the value, giving the
    // string '1/' and leaving the element open for its end tag, while "x = 1 />" gives the integer
    // 1 and closes it. ATR_NODE_FLAG = 256 goes into the node's flags, shown as [100], and not
    // into the attribute list.
    const Case cases[] = {
        {"typed attributes", "<a x = 1, y = 2.5, s = \"q\"></a>", "a[0]{x=i1;y=f40200000;s=s'q';}<>()"},
        {"quoted number is text", "<a x = \"1\" />", "a[0]{x=s'1';}<>()"},
        {"data items", "<a>1, 2.0, \"x\",</a>", "a[0]{}<i1;f40000000;s'x';>()"},
        {"free text up to the tag", "<a>hello world, 3\n</a>", "a[0]{}<s'hello world, 3\n';>()"},
        {"slash after a value", "<a x = 1/>\n</a>", "a[0]{x=s'1/';}<>()"},
        {"blank before the slash", "<a x = 1 />", "a[0]{x=i1;}<>()"},
        {"hexadecimal and negative", "<a x = 0x10, y = -3 />", "a[0]{x=i16;y=i-3;}<>()"},
        {"quote token", "<a s = \"sayATR_TEXT_DQhiATR_TEXT_DQ\">\"ATR_TEXT_DQ\"</a>",
         "a[0]{s=s'say\"hi\"';}<s'\"';>()"},
        {"Shift-JIS bytes pass through", "<a s = \"\x83\x41\x5c\">text \x82\xa0</a>",
         "a[0]{s=s'\x83\x41\x5c';}<s'text \x82\xa0';>()"},
        {"comments of every style", "' one\n// two\n/* three\n */<a>/* in */1</a>", "a[0]{}<i1;>()"},
        {"empty comment", "<!---->", "[10]{}<s'';>()"},
        {"comment text", "<a><!-- x y --></a>", "a[0]{}<>([10]{}<s' x y ';>())"},
        {"flags attribute", "<a ATR_NODE_FLAG = 256, k = 1 />", "a[100]{k=i1;}<>()"},
        {"white space inside tags", "< a >< / a >", "a[0]{}<>()"},
        {"nested elements", "<a><b>1</b><c/></a>", "a[0]{}<>(b[0]{}<i1;>()c[0]{}<>())"},
        {"text ends after an inner end tag", "<a><b></b>", "a[0]{}<>(b[0]{}<>())"},
        {"open element at the very end", "<a>", "a[0]{}<>()"},
        {"several top-level elements", "<a/><b/>", "a[0]{}<>()b[0]{}<>()"},
        {"xml dialect", "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\n<a x=\"1\" y=\"2.5\"/>",
         "xml[8]{version=s'1.0';encoding=s'Shift_JIS';}<>()a[0]{x=s'1';y=s'2.5';}<>()"},
        {"trailing white space after a complete tree", "<a></a>\n  ", "a[0]{}<>()"},
    };
    for (const Case& c : cases) {
        AtrParser parser;
        EXPECT_EQ(Parse(parser, c.text), c.dump) << c.what;
        // A right tree is not enough: accepted texts must leave no message either.
        EXPECT_EQ(std::string(parser.GetErrorText().CStr()), "") << c.what;
    }
}

TEST_F(AtrParserTest, RefusesBadTextsWithMessagesAndLineNumbers) {
    struct Case {
        const char* what;
        const char* text;
        // Held as a std::string because the expected text is built at run time and must outlive
        // the expression that makes it.
        std::string errors;
    };
    const Case cases[] = {
        {"mismatched end tag", "<a>\n<b>\n</a>", LineError(3, ClosedBefore("b", "a"))},
        {"open element then white space", "<a><b></b> ", LineError(1, kInvalidEnd)},
        {"character that starts no token", "\n<a x = 1 @>", LineError(2, kInvalidToken)},
        {"free text without a tag after it", "<a>\nword", LineError(2, kInvalidToken)},
        {"unquoted value running to the end", "<a x = 1;", LineError(1, kInvalidEnd) + LineError(1, kInvalidToken)},
        {"quoted value running to the end", "<a x = \"abc", LineError(1, kInvalidEnd) + LineError(1, kInvalidToken)},
        {"control byte in a quoted value", "<a x = \"a\x01\" />", LineError(1, kInvalidToken) + LineError(1, kInvalidToken)},
        {"unclosed comment", "<a><!-- never", LineError(1, kInvalidEnd)},
        {"attribute without a value name", "<a 5 />", LineError(1, kInvalidToken)},
        {"stray close", ">", LineError(1, kInvalidToken)},
        {"end mark at the top", "</a>", LineError(1, ClosedBefore("_ATR_ROOT", "a"))},
    };
    for (const Case& c : cases) {
        AtrParser parser;
        EXPECT_EQ(Parse(parser, c.text), "null") << c.what;
        EXPECT_EQ(std::string(parser.GetErrorText().CStr()), c.errors) << c.what;
        EXPECT_TRUE(parser.IsFailed()) << c.what;
    }
    // Messages pile up across texts; a good text after a bad one is read all the same.
    AtrParser parser;
    EXPECT_EQ(Parse(parser, "<a></b>"), "null");
    EXPECT_EQ(Parse(parser, "<a/>"), "a[0]{}<>()");
    // Only the first text's message is there: the good parse neither added to it nor cleared it.
    EXPECT_EQ(std::string(parser.GetErrorText().CStr()), LineError(1, ClosedBefore("a", "b")));
    // The parser is still alive and holds heap memory, so a check for zero bytes is only possible
    // once it has been destroyed.
    EXPECT_EQ(m_Heap.BytesInUse() > 0, true);
}

// Defined names act as integers in attributes, flags and data alike: BETA = 0x300 becomes the
// flags [300]. The match takes the whole word, so ALPHAx is not ALPHA plus a letter but free text
// up to the tag.
TEST_F(AtrParserTest, NamedConstantsFromTheDefinitions) {
    AtrParser parser;
    ASSERT_EQ(parser.GetDefinitions()->LoadDefinitionsFromText("enum { ALPHA = 7, BETA = 0x300 };"), 1);
    EXPECT_EQ(Parse(parser, "<a x = ALPHA, ATR_NODE_FLAG = BETA, y = 2>ALPHA, 1, ALPHAx</a>"),
              "a[300]{x=i7;y=i2;}<i7;i1;s'ALPHAx';>()");
    // An unknown name in value position starts free text, which here runs into the next tag.
    EXPECT_EQ(Parse(parser, "<a>GAMMA</a>"), "a[0]{}<s'GAMMA';>()");
}

TEST_F(AtrParserTest, ParsesIntoAGivenRootOrATemporaryOne) {
    AtrParser parser;
    AtrNode* root = AtrNewNode(nullptr, "given");
    AtrNewNode(root, "old");
    // The given root itself is returned, and what was read is added behind its existing child:
    // "old" keeps index 0 and "n" gets index 1.
    EXPECT_EQ(parser.ParseText("1, <n/>", root), root);
    EXPECT_EQ(DumpAtrTree(root), "given[0]{}<i1;>(old[0]{}<>()n[0]{}<>())");
    EXPECT_EQ(root->GetChild(1)->GetIndex(), 1);
    AtrDeleteNode(root, nullptr);

    // The temporary root is gone: the chain's nodes have no parent and nothing else is held.
    const int32_t before = m_Heap.BytesInUse();
    // The byte count before this call was taken with the parser alive and already used once, so
    // what it keeps for itself is in both readings.
    AtrNode* chain = parser.ParseText("<p/><q/>", nullptr);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->GetNext()->GetParent(), nullptr);
    EXPECT_EQ(chain->GetNext()->GetIndex(), 1);
    // The second node goes first, since it is reached through the first one's next pointer.
    AtrDeleteNode(chain->GetNext(), nullptr);
    AtrDeleteNode(chain, nullptr);
    EXPECT_EQ(m_Heap.BytesInUse(), before);
}

TEST_F(AtrParserTest, FailuresDeleteThePartialTree) {
    {
        // The inner scope destroys the parser before the heap is expected to be empty.
        AtrParser parser;
        // A given root is deleted with what was read into it.
        AtrNode* root = AtrNewNode(nullptr, "given");
        AtrNewNode(root, "old")->AddAttributeText("t", "held");
        // The end tag of "a" arrives while "c" is open, so the parse fails. The caller's root
        // pointer is dead from here on and must not be used or deleted.
        EXPECT_EQ(parser.ParseText("<a><b>1, 2, \"x\"</b><c></a>", root), nullptr);
        EXPECT_EQ(parser.ParseText("<a x = 1><b><c>2</c>\n", nullptr), nullptr);
    }
    EXPECT_EQ(m_Heap.BytesInUse(), 0);
}

// A small tree with every value kind the writer handles.
AtrNode* WriterTree() {
    // The caller owns the returned tree and deletes it through this top node.
    AtrNode* a = AtrNewNode(nullptr, "a");
    a->SetFlags(0, 0x100);
    a->AddAttributeInt("i", 1);
    // The largest 32-bit value, which both dialects write as -1.
    a->AddAttributeUnsigned("u", 4294967295u);
    a->AddAttributeFloat("f", 2.5f);
    a->AddAttributeFloat("w", -3.0f);
    a->AddAttributeText("t", "say \"hi\"");
    // Binary values have no text form: this attribute is written as 0, and the data block added
    // below is left out altogether.
    a->AddAttributeData("d", "zz", 2);
    a->AddDataInt(7);
    a->AddDataFloat(0.5f);
    a->AddDataString("x");
    a->AddDataBlock("zz", 2);
    AtrNode* b = AtrNewNode(a, "b");
    b->AddAttributeInt("k", 2);
    AtrNode* note = AtrNewNode(a, nullptr);
    note->SetFlags(~0u, ATR_NODE_COMMENT);
    note->AddDataString(" note ");
    // The inner call returns "c", which becomes the parent of "d"; this gives the writer a second
    // level of indentation.
    AtrNewNode(AtrNewNode(a, "c"), "d");
    return a;
}

// The flags 0x100 appear as decimal 256 in front of the attributes. A whole float is shortened to
// -3.0 here, while 2.5 keeps six decimals.
const char kPlainText[] =
    "<a ATR_NODE_FLAG = 256, i = 1, u = -1, f = 2.500000, w = -3.0, t = \"say ATR_TEXT_DQhiATR_TEXT_DQ\", d = 0>\n"
    "\t7,\n"
    "\t0.500000,\n"
    "\t\"x\",\n"
    "\t<b k = 2 />\n"
    "\t<!-- note -->\n"
    "\t<c>\n"
    "\t\t<d />\n"
    "\t</c>\n"
    "</a>\n";

// The declaration line is added by the writer, as the tree has no such node. Attributes are quoted
// and have no commas between them, and -3 keeps all six decimals; the data items look the same as
// in the plain form.
const char kXmlText[] =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\n"
    "<a ATR_NODE_FLAG = \"256\" i = \"1\" u = \"-1\" f = \"2.500000\" w = \"-3.000000\" t = \"say "
    "ATR_TEXT_DQhiATR_TEXT_DQ\" d = \"0\">\n"
    "\t7,\n"
    "\t0.500000,\n"
    "\t\"x\",\n"
    "\t<b k = \"2\" />\n"
    "\t<!-- note -->\n"
    "\t<c>\n"
    "\t\t<d />\n"
    "\t</c>\n"
    "</a>\n";

TEST_F(AtrParserTest, WritesBothDialectsByteForByte) {
    AtrParser parser;
    AtrNode* tree = WriterTree();
    QmString plain;
    // The last argument picks the dialect: 0 for plain, 1 for XML.
    parser.ToText(plain, tree, 0);
    EXPECT_EQ(std::string(plain.CStr()), kPlainText);
    QmString xml;
    parser.ToText(xml, tree, 1);
    EXPECT_EQ(std::string(xml.CStr()), kXmlText);
    QmString line;
    // The single-line formatter puts no blank before the slash, unlike ToText, which writes "<b k
    // = 2 />".
    AtrFormatElementLine(line, tree->GetChild(0), 0);
    EXPECT_EQ(std::string(line.CStr()), "<b k = 2/>\n");

    // Read back: unsigned values come back as signed integers, the quote comes back, data blocks
    // are not written, and the XML form gives text attributes.
    EXPECT_EQ(Parse(parser, plain.CStr()),
              "a[100]{i=i1;u=i-1;f=f40200000;w=fc0400000;t=s'say \"hi\"';d=i0;}<i7;f3f000000;s'x';>"
              "(b[0]{k=i2;}<>()[10]{}<s' note ';>()c[0]{}<>(d[0]{}<>()))");
    EXPECT_EQ(Parse(parser, xml.CStr()),
              "xml[8]{version=s'1.0';encoding=s'Shift_JIS';}<>()"
              "a[100]{i=s'1';u=s'-1';f=s'2.500000';w=s'-3.000000';t=s'say \"hi\"';d=s'0';}<i7;f3f000000;s'x';>"
              "(b[0]{k=s'2';}<>()[10]{}<s' note ';>()c[0]{}<>(d[0]{}<>()))");
    // A second round trip of the plain form changes nothing.
    AtrNode* again = parser.ParseText(plain.CStr(), nullptr);
    // The tree read back differs from the first one, as u is now a signed -1 and d an integer 0,
    // yet both print the same characters.
    QmString second;
    parser.ToText(second, again, 0);
    EXPECT_EQ(std::string(second.CStr()), kPlainText);
    AtrDeleteNode(again, nullptr);
    AtrDeleteNode(tree, nullptr);
}

TEST_F(AtrParserTest, XmlDeclarationIsWrittenOnceAndGetsAnEncoding) {
    AtrParser parser;
    AtrNode* decl = AtrNewNode(nullptr, "xml");
    decl->SetFlags(~0u, ATR_NODE_INSTRUCTION);
    decl->AddAttributeText("version", "1.0");
    QmString out;
    parser.ToText(out, decl, 1);
    EXPECT_EQ(std::string(out.CStr()), "<?xml version = \"1.0\" encoding = \"Shift_JIS\" ?>\n");
    // Writing changed the tree: the missing encoding was added to the node as a second attribute.
    // The plain write below finds it there and adds no other.
    EXPECT_EQ(decl->GetAttributeCount(), 2u);
    out.Clear();
    parser.ToText(out, decl, 0);
    EXPECT_EQ(std::string(out.CStr()), "<?xml version = \"1.0\", encoding = \"Shift_JIS\" ?>\n");
    AtrDeleteNode(decl, nullptr);
}

TEST_F(AtrParserTest, SavesAndLoadsTextFiles) {
    namespace fs = std::filesystem;
    QmxEnv* env = new QmxEnv();
    // LoadText and SaveText run with this environment installed and its default file protocol set,
    // so both come before the first file call.
    g_QmxEnv = env;
    env->GetFileServer()->SetDefaultProtocol(QmxOpenFileAccessor, QmxMatchAnyPath);
    const fs::path dir = "atr_parser_scratch";
    fs::create_directories(dir);
    const std::string path = (dir / "tree.txt").string();
    // The temporary stream creates the file and closes it at once, leaving zero bytes.
    std::ofstream((dir / "empty.txt").string(), std::ios::binary);
    {
        AtrParser parser;
        AtrNode* tree = WriterTree();
        ASSERT_EQ(parser.SaveText(tree, path.c_str(), 0), 1);
        // The size counts bytes of text, so the array's terminator is taken off.
        EXPECT_EQ(parser.GetLastSize(), static_cast<int32_t>(sizeof(kPlainText) - 1));
        // Binary mode keeps the platform from translating line ends before the byte comparison.
        std::ifstream in(path, std::ios::binary);
        std::stringstream written;
        written << in.rdbuf();
        EXPECT_EQ(written.str(), kPlainText);
        AtrNode* loaded = parser.LoadText(path.c_str());
        EXPECT_EQ(parser.GetLastSize(), static_cast<int32_t>(sizeof(kPlainText) - 1));
        QmString text;
        parser.ToText(text, loaded, 0);
        EXPECT_EQ(std::string(text.CStr()), kPlainText);
        AtrDeleteNode(loaded, nullptr);
        EXPECT_EQ(parser.LoadText((dir / "missing.txt").string().c_str()), nullptr);
        // A failed load or save resets the size to 0, so the value of the last good call does not
        // linger.
        EXPECT_EQ(parser.GetLastSize(), 0);
        EXPECT_EQ(parser.LoadText((dir / "empty.txt").string().c_str()), nullptr);
        EXPECT_TRUE(parser.IsFailed());
        EXPECT_EQ(parser.SaveText(tree, (dir / "no" / "such" / "folder.txt").string().c_str(), 0), 0);
        EXPECT_EQ(parser.GetLastSize(), 0);
        AtrDeleteNode(tree, nullptr);
    }
    // The global is cleared before the environment is deleted, so it does not point at a dead
    // object.
    g_QmxEnv = nullptr;
    env->DeleteThis(1);
    fs::remove_all(dir);
}

}  // namespace
