// The application references, chains and the document preamble, against the
// stand-in host.
#include <gtest/gtest.h>

#include "host/HostSession.h"
#include "tests/support/Harness.h"

namespace vantrel {
namespace {

using testing::Harness;
using testing::HarnessOptions;

// The first argument of each CoCreateInstance log entry, in the order the creations were made.
std::vector<std::string> CreatedClasses(const Harness& h) {
    std::vector<std::string> classes;
    for (const auto& entry : h.Log())
        if (entry["op"] == "CoCreateInstance") classes.push_back(entry["args"][0]);
    return classes;
}

// Nothing is created until FirstApp is called, and later calls return the same kept reference, so
// only one creation is logged.
TEST(Session, ApplicationIsCreatedOnFirstUseAndKept) {
    Harness h;
    EXPECT_TRUE(h.Log().empty());  // nothing is created before it is needed
    HostRef<HostApplication> first = FirstApp();
    FirstApp()->ActivePage();
    EXPECT_EQ(FirstApp(), first);
    EXPECT_EQ(SecondApp(), first);  // one class in X4
    EXPECT_EQ(CreatedClasses(h), std::vector<std::string>{"{7A000001-8012-4257-B144-A4FA512BA689}"});
}

struct TwoClassCase {
    const char* build;
    const char* first;
    const char* second;
};

class TwoClassSession : public ::testing::TestWithParam<TwoClassCase> {};

// The second class is created only when SecondApp is first used. The two references are distinct
// objects.
TEST_P(TwoClassSession, EachClassIsCreatedOnItsFirstUseAndTagsItsCalls) {
    const TwoClassCase& c = GetParam();
    HarnessOptions options;
    options.build = c.build;
    Harness h(testing::kOneShapeDocument, options);

    FirstApp()->SelectionRange()->Count();
    FirstApp()->ActivePage();
    // A run that uses only the first class never creates the second.
    EXPECT_EQ(CreatedClasses(h), std::vector<std::string>{c.first});

    SecondApp()->ActivePage()->Layers()->Item("Layer 1");
    EXPECT_NE(FirstApp(), SecondApp());
    EXPECT_EQ(CreatedClasses(h), (std::vector<std::string>{c.first, c.second}));

    // Each HostApplication call names the class its chain started from.
    std::vector<std::pair<std::string, std::string>> appCalls;
    // Only log entries that carry "app" are collected, so the Count, Layers and Item calls lower
    // in each chain are left out.
    for (const auto& entry : h.Log())
        if (entry.contains("app")) appCalls.emplace_back(entry["op"], entry["app"]);
    EXPECT_EQ(appCalls, (std::vector<std::pair<std::string, std::string>>{
                            {"HostApplication.SelectionRange", c.first},
                            {"HostApplication.ActivePage", c.first},
                            {"HostApplication.ActivePage", c.second}}));
}

// Runs the test once for X7 and once for X8, each with its own pair of class ids.
INSTANTIATE_TEST_SUITE_P(X7AndX8, TwoClassSession,
                         ::testing::Values(
                             TwoClassCase{"X7", "{12C10002-3D51-9CAB-4669-130BF27EB0CE}",
                                          "{2FBA0002-B5E2-C3B0-412E-C843C16BAFDB}"},
                             TwoClassCase{"X8", "{E9880002-8C42-45FD-81EA-2E751150E40F}",
                                          "{4E4E0002-E433-42C9-BE39-58651B76C3C3}"}));

// Each access tries the creation again and throws HostError from CoCreateInstance with
// kClassNotRegistered.
TEST(Session, UnreachableHostFailsEachAccessAndLeavesTheReferenceEmpty) {
    Harness h(R"({"reachable": false})");
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            FirstApp();
            FAIL() << "creating the application must fail";
        } catch (const HostError& e) {
            EXPECT_EQ(e.hr, hresult::kClassNotRegistered);
            EXPECT_EQ(e.call, "CoCreateInstance");
        }
    }
    // The failed creation stored nothing: the second access tried again.
    EXPECT_EQ(CreatedClasses(h).size(), 2u);
}

// With build 2017, each call creates a new object of the same class; nothing is cached, so two
// creations are logged.
TEST(Session, ExportOptionsAreANewInstanceOfTheBuildsClass) {
    HarnessOptions options;
    options.build = "2017";
    Harness h(testing::kOneShapeDocument, options);
    HostRef<HostExportOptions> a = NewExportOptions();
    HostRef<HostExportOptions> b = NewExportOptions();
    EXPECT_NE(a, b);
    EXPECT_EQ(CreatedClasses(h), (std::vector<std::string>{"{504F0081-A0A8-4170-9260-C9E0B3AE5C18}",
                                                           "{504F0081-A0A8-4170-9260-C9E0B3AE5C18}"}));
}

TEST(Session, AChainReleasesItsIntermediatesAtTheEndOfTheStatement) {
    Harness h;
    // weak_ptr watches the objects without keeping them alive.
    std::weak_ptr<HostLayers> layers;
    std::weak_ptr<HostPage> page;
    {
        HostRef<HostPage> p = FirstApp()->ActivePage();
        page = p;
        layers = p->Layers();
    }
    // After the block, nothing keeps the page or its layers alive.
    EXPECT_TRUE(layers.expired());
    EXPECT_TRUE(page.expired());

    // A chain in one statement leaves only the application alive, which FirstApp keeps. The false
    // output flag still reaches the document.
    FirstApp()->ActivePage()->Layers()->Item("Layer 1")->SetOutputFlag(false);
    EXPECT_EQ(h.host().LiveObjectCount(), 1);  // only the application object
    EXPECT_FALSE(h.Document()["layers"][0]["output"].get<bool>());
}

// The preamble fetches the active document and then makes four puts: realA and realB get 0.0,
// codeA and codeB get 3.
TEST(Session, PreambleHoldsOneDocumentOverTheFourPutsInOrder) {
    Harness h;
    ApplyDocumentPreamble(*FirstApp());
    EXPECT_EQ(h.Ops(), (std::vector<std::string>{
                           "CoCreateInstance", "HostApplication.ActiveDocument",
                           "HostDocument.SetPreambleRealA", "HostDocument.SetPreambleRealB",
                           "HostDocument.SetPreambleCodeA", "HostDocument.SetPreambleCodeB"}));
    nlohmann::json log = h.Log();
    // Entries 0 and 1 are the creation and ActiveDocument, so entries 2 to 5 are the four puts.
    EXPECT_EQ(log[2]["args"].dump(), "[0.0]");
    EXPECT_EQ(log[3]["args"].dump(), "[0.0]");
    EXPECT_EQ(log[4]["args"].dump(), "[3]");
    EXPECT_EQ(log[5]["args"].dump(), "[3]");
    EXPECT_EQ(h.Document()["measuring"].dump(),
              R"({"codeA":3,"codeB":3,"realA":0.0,"realB":0.0})");
    EXPECT_EQ(h.host().LiveObjectCount(), 1);  // the document was released
}

// The failing realB put throws out of ApplyDocumentPreamble. realA stays stored, the two codes are
// never sent, and the document is still released.
TEST(Session, FirstFailingPreamblePutEndsThePreamble) {
    Harness h(R"({"layers": [], "fail": [{"op": "HostDocument.SetPreambleRealB"}]})");
    EXPECT_THROW(ApplyDocumentPreamble(*FirstApp()), HostError);
    EXPECT_EQ(h.Ops().back(), "HostDocument.SetPreambleRealB");
    EXPECT_EQ(h.Document()["measuring"].dump(),
              R"({"codeA":null,"codeB":null,"realA":0.0,"realB":null})");
    EXPECT_EQ(h.host().LiveObjectCount(), 1);
}

TEST(Session, NoDocumentFailsTheDocumentPageAndSelectionReads) {
    Harness h(R"({"document": false})");
    HostApplication& app = *FirstApp();
    // Each read is wrapped in a lambda so that the loop can catch its failure on its own.
    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"HostApplication.ActiveDocument", [&] { app.ActiveDocument(); }},
        {"HostApplication.ActivePage", [&] { app.ActivePage(); }},
        {"HostApplication.SelectionRange", [&] { app.SelectionRange(); }},
        {"HostApplication.ActiveShape", [&] { app.ActiveShape(); }},
        {"HostApplication.ActiveLayer", [&] { app.ActiveLayer(); }},
        {"HostApplication.SelectionShape", [&] { app.SelectionShape(); }},
    };
    for (const auto& [op, read] : reads) {
        SCOPED_TRACE(op);
        try {
            read();
            ADD_FAILURE() << "no failure";
        } catch (const HostError& e) {
            EXPECT_EQ(e.call, op);
            EXPECT_EQ(e.hr, hresult::kFail);
            // The description is "Automation error in " followed by the name of the failed
            // operation.
            EXPECT_EQ(e.description, std::string("Automation error in ") + op);
        }
        EXPECT_EQ(h.Log().back()["hr"], hresult::kFail);
    }
}

// After Close, a call through the kept reference fails. FirstApp returns that same reference
// instead of creating a new application, and the log records the closed host's hr.
TEST(Session, AClosedHostFailsEveryLaterCallThroughTheKeptReference) {
    Harness h;
    HostRef<HostApplication> app = FirstApp();
    EXPECT_EQ(app->SelectionRange()->Count(), 1);
    h.host().Close();
    EXPECT_THROW(FirstApp()->SelectionRange(), HostError);
    EXPECT_EQ(FirstApp(), app);  // never re-created
    EXPECT_EQ(h.Log().back()["hr"], static_cast<int32_t>(0x80010108));
}

}  // namespace
}  // namespace vantrel
