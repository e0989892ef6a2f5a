// The common-shader filter and the reference operator without GL: pool entries, parameter
// groups and the active set, caller parameters, copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommonShaderTestUtil.h"
#include "engine/GlobalStateService.h"
#include "filters/OVShaderDataModel.h"
#include "filters/SVFilterCommonShader.h"
#include "filters/SVFilterCommonShaderRefOperator.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Checks the configuration side of the common-shader filter and the reference operator, with no
// drawing. Small plist fragments built by the helpers go through DictText into ReadConfig, and the
// tests then inspect the groups, the active set and the log. For the filter, UseParams builds the
// active set from the stored groups and SetParam lays caller-owned parameters over it. For the
// operator, ReadConfig only stores names, and Initialize later turns them into pointers into a
// pool that must have been set before.
std::string IntParam(const std::string& key, const std::string& value) {
    return "<dict><key>Key</key><string>" + key + "</string><key>DataType</key><string>int</string>"
           "<key>Value</key><string>" + value + "</string></dict>";
}

// Takes the parameters as dictionaries simply joined together. An empty string gives an empty
// array, which still counts as a group.
std::string Group(const std::string& key, const std::string& params) {
    return "<key>" + key + "</key><array>" + params + "</array>";
}

// The smallest entry ReadConfig accepts: without a name it refuses everything else in the
// dictionary.
const std::string kName = "<key>Name</key><string>f</string>";

// Reads the start of the value as an int32_t, so it fits int parameters only. A null pointer gives
// -1, a value no test here stores, so a missing parameter shows up as a mismatch.
int32_t FirstInt(const OVShaderDataModel* p) { return p ? *static_cast<const int32_t*>(p->GetValue()) : -1; }

TEST(CommonShaderConfigTest, ReadsNameShadersFlagsAndSpecialProcess) {
    DictText dict("<key>Name</key><string>wave</string><key>VSPath</key><string>pass.vs</string>"
                  "<key>FSPath</key><string>gain.fs</string><key>GenWH</key><string>1</string>"
                  "<key>GenIndex</key><string>0</string><key>SpecialProcess</key><string>defalut</string>");
    // The constructor gets paths of its own so that the test can see them being replaced by the
    // entry's. Paths from the entry come back resolved below the res folder, while constructor
    // paths stay as given.
    SVFilterCommonShader filter("keep.vs", "keep.fs");
    ASSERT_TRUE(filter.ReadConfig(dict.Dict()));
    EXPECT_EQ(filter.GetName(), "wave");
    EXPECT_EQ(filter.VertexPath(), CommonShaderData("res/pass.vs"));
    EXPECT_EQ(filter.FragmentPath(), CommonShaderData("res/gain.fs"));
    EXPECT_TRUE(filter.GenWH());
    EXPECT_FALSE(filter.GenIndex());
    EXPECT_EQ(filter.SpecialProcess(), 0);
    EXPECT_EQ(filter.GetSpecialProcess(), 0);

    // Absent paths keep the constructor's; an unknown special process changes nothing.
    DictText bare(kName + "<key>SpecialProcess</key><string>sharpen</string>");
    SVFilterCommonShader kept("keep.vs", "keep.fs");
    ASSERT_TRUE(kept.ReadConfig(bare.Dict()));
    EXPECT_EQ(kept.VertexPath(), "keep.vs");
    EXPECT_EQ(kept.FragmentPath(), "keep.fs");
    EXPECT_EQ(kept.SpecialProcess(), 0);
}

TEST(CommonShaderConfigTest, MissingNameRefusesTheEntry) {
    LogCapture log;
    // Apart from the name this entry is usable, with a shader and a group. The checks below show
    // that neither is taken over before the refusal.
    DictText dict("<key>FSPath</key><string>gain.fs</string>" + Group("Params", IntParam("a", "1")));
    SVFilterCommonShader filter;
    EXPECT_FALSE(filter.ReadConfig(dict.Dict()));
    EXPECT_TRUE(log.HasError({"MakeupCommonFilterPart::ReadFilterPool: find filter name failed!"}));
    EXPECT_EQ(filter.GroupCount(), 0);
    EXPECT_TRUE(filter.FragmentPath().empty());
}

TEST(CommonShaderConfigTest, GroupsAreCountedWhileTheirNumberingIsUnbroken) {
    struct Case {
        const char* name;
        std::string groups;
        int count;
    };
    // Group 0 is keyed "Params" without a number, group 1 "Params1" and so on, and reading ends at
    // the first absent key. "Params" followed by "Params2" therefore gives 1, and "Params1" alone
    // gives 0.
    const std::vector<Case> cases = {
        {"none", "", 0},
        {"gap after group 0", Group("Params", IntParam("a", "1")) + Group("Params2", IntParam("b", "2")), 1},
        {"group 1 without group 0", Group("Params1", IntParam("a", "1")), 0},
        {"three", Group("Params", "") + Group("Params1", "") + Group("Params2", IntParam("b", "2")), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        DictText dict(kName + c.groups);
        SVFilterCommonShader filter;
        ASSERT_TRUE(filter.ReadConfig(dict.Dict()));
        EXPECT_EQ(filter.GroupCount(), c.count);
        // Compares two truth values: the notice must appear when no group was found and must be
        // absent otherwise.
        EXPECT_EQ(log.Count(LogLevel::Notice, {"param group is empty."}) > 0, c.count == 0);
    }
    // 64 groups at most.
    std::string many;
    // Builds the keys "Params", "Params1" up to "Params69". With the cap at 64 groups, "Params63"
    // is the last one read.
    for (int i = 0; i < 70; ++i) many += Group(i == 0 ? "Params" : "Params" + std::to_string(i), "");
    DictText dict(kName + many);
    SVFilterCommonShader filter;
    ASSERT_TRUE(filter.ReadConfig(dict.Dict()));
    EXPECT_EQ(filter.GroupCount(), 64);
}

TEST(CommonShaderConfigTest, WithoutGroupsUseParamsDoesNothing) {
    DictText dict(kName);
    SVFilterCommonShader filter;
    ASSERT_TRUE(filter.ReadConfig(dict.Dict()));
    LogCapture log;
    filter.UseParams(0);
    // Index 3 is out of range too, but with no groups at all it passes silently. Once groups
    // exist, a bad index is logged as an error.
    filter.UseParams(3);
    EXPECT_TRUE(filter.ActiveParams().empty());
    EXPECT_EQ(log.ErrorCount(), 0);
}

TEST(CommonShaderConfigTest, ChosenGroupIsLaidOverGroupZero) {
    // The empty "Params1" is needed to keep the numbering unbroken; without it "Params2" would not
    // be read. Choosing group 2 then gives a = 1 from group 0, b = 20 in place of 2, and c = 30.
    DictText dict(kName + Group("Params", IntParam("a", "1") + IntParam("b", "2")) + Group("Params1", "") +
                  Group("Params2", IntParam("b", "20") + IntParam("c", "30")));
    SVFilterCommonShader filter;
    ASSERT_TRUE(filter.ReadConfig(dict.Dict()));
    filter.UseParams(2);
    const ShaderParamMap& active = filter.ActiveParams();
    ASSERT_EQ(active.size(), 3u);
    EXPECT_EQ(FirstInt(active.at("a")), 1);
    EXPECT_EQ(FirstInt(active.at("b")), 20);
    EXPECT_EQ(FirstInt(active.at("c")), 30);
    // The active set points at the group's own parameter and not at a copy, so the group has to
    // outlive its use there.
    EXPECT_EQ(active.at("a"), filter.Group(0)->at("a").get());
    filter.UseParams(0);
    // Choosing group 0 builds the set anew instead of adding to it: b falls back from 20 to 2 and
    // c disappears.
    ASSERT_EQ(filter.ActiveParams().size(), 2u);
    EXPECT_EQ(FirstInt(filter.ActiveParams().at("b")), 2);
    EXPECT_EQ(filter.ActiveParams().count("c"), 0u);

    // A bad index is logged and keeps the active set.
    filter.UseParams(2);
    // Three groups make 0 to 2 the valid range, so these are the nearest values outside it on
    // either side.
    for (int bad : {-1, 3}) {
        LogCapture log;
        filter.UseParams(bad);
        EXPECT_TRUE(log.HasError({"SVFilterCommonShader::UseParams(int nIndex): " + std::to_string(bad)})) << log.Dump();
        EXPECT_EQ(filter.ActiveGroup(), 2);
        EXPECT_EQ(filter.ActiveParams().size(), 3u);
    }
}

TEST(CommonShaderConfigTest, LaterParameterOfAKeyReplacesTheEarlierAndBadOnesAreSkipped) {
    LogCapture log;
    // The entry with the unknown type sits between good ones to show that reading goes on after
    // it: b is still stored, and only a and b remain.
    DictText dict(kName + Group("Params", IntParam("a", "1") + IntParam("a", "2") +
                                              "<dict><key>Key</key><string>z</string><key>DataType</key>"
                                              "<string>nope</string></dict>" +
                                              IntParam("b", "3")));
    SVFilterCommonShader filter;
    ASSERT_TRUE(filter.ReadConfig(dict.Dict()));
    ASSERT_EQ(filter.Group(0)->size(), 2u);
    EXPECT_EQ(FirstInt(filter.Group(0)->at("a").get()), 2);
    EXPECT_EQ(FirstInt(filter.Group(0)->at("b").get()), 3);
    EXPECT_TRUE(log.HasError({"nope data type is invalid."}));
}

TEST(CommonShaderConfigTest, AddParamGrowsByOneGroupAtATime) {
    SVFilterCommonShader filter;
    // The argument's storage ends with the lambda, so the later reads through FirstInt rely on the
    // model holding its own copy of the bytes.
    auto param = [](int value) {
        auto p = std::make_unique<OVShaderDataModel>();
        p->SetValue(kShaderDataInt, "k", &value, sizeof(value));
        return p;
    };
    filter.AddParam(0, "k", param(1));
    filter.AddParam(1, "k", param(2));
    EXPECT_EQ(filter.GroupCount(), 2);
    LogCapture log;
    // With two groups, index 2 would append the next one. Index 5 would leave a gap, so it is
    // refused and the count stays at 2.
    filter.AddParam(5, "k", param(3));
    EXPECT_TRUE(log.HasError({"group 5"}));
    EXPECT_EQ(filter.GroupCount(), 2);
    // A null parameter is ignored rather than erasing the key, so the stored 1 survives.
    filter.AddParam(0, "k", nullptr);
    EXPECT_EQ(FirstInt(filter.Group(0)->at("k").get()), 1);

    // Replacing an active parameter replaces it in the active set too.
    filter.UseParams(0);
    // Storing the new parameter drops the old one, which the active set refers to by raw pointer.
    // An entry that was not switched over would dangle.
    filter.AddParam(0, "k", param(9));
    EXPECT_EQ(FirstInt(filter.ActiveParams().at("k")), 9);
}

// Makes a sequence that stands at 0.5, moves by 0.25 with each NextUpload and returns to 0.0 on
// reaching 1.0. Three successive values are thus 0.5, 0.75 and 0.0, which lets the tests tell a
// restart from a continuation.
std::unique_ptr<OVShaderDataModel> Sequence(const std::string& key) {
    auto p = std::make_unique<OVShaderDataModel>();
    const float record[5] = {0.0f, 1.0f, 0.25f, 0.5f, 0.5f};
    p->SetValue(kShaderDataSeqFloat, key, record, sizeof(record));
    return p;
}

// A restart depends on whether the key passes to a parameter with a different id, not on the
// object's address. Each step first moves a sequence away from 0.5, so a return to 0.5 means it
// was restarted.
TEST(CommonShaderConfigTest, CallerParametersRestartOnlyWhenTheyTakeOverAKey) {
    SVFilterCommonShader filter;
    filter.AddParam(0, "s", Sequence("s"));
    filter.UseParams(0);
    auto mine = Sequence("s");
    mine->NextUpload(0);  // uploaded once: 0.5 -> 0.75
    // It takes over "s" from the group's parameter: restart.
    filter.SetParam("s", mine.get());
    EXPECT_EQ(filter.ActiveParams().at("s"), mine.get());
    EXPECT_FLOAT_EQ(mine->SequenceFloat(), 0.5f);
    mine->NextUpload(0);
    // The same parameter again, also after the group was chosen again: it goes on.
    filter.SetParam("s", mine.get());
    EXPECT_FLOAT_EQ(mine->SequenceFloat(), 0.75f);
    // Choosing the group puts its own "s" back before the caller's is laid over it. That detour
    // must not count as a takeover, so the value stays at 0.75.
    filter.UseParamsAndSet(0, ShaderParamMap{{"s", mine.get()}});
    EXPECT_FLOAT_EQ(mine->SequenceFloat(), 0.75f);
    // A copy carries the id: it goes on from where it stands.
    OVShaderDataModel copy;
    copy.CopyFrom(*mine);
    // Moves the copy from 0.75 on to 0.0. If SetParam took it for a newcomer, the value would jump
    // to 0.5.
    copy.NextUpload(0);
    filter.SetParam("s", &copy);
    EXPECT_FLOAT_EQ(copy.SequenceFloat(), 0.0f);
    // Another parameter that was uploaded since its reset restarts.
    auto other = Sequence("s");
    other->NextUpload(0);
    filter.SetParam("s", other.get());
    EXPECT_FLOAT_EQ(other->SequenceFloat(), 0.5f);
    // None: the group's own parameter comes back.
    filter.SetParam("s", nullptr);
    EXPECT_EQ(filter.ActiveParams().at("s"), filter.Group(0)->at("s").get());
    // Locals are destroyed in reverse order of declaration, so mine, copy and other die while the
    // filter still exists.
    filter.Release();  // the caller's parameters go before the filter
}

TEST(CommonShaderConfigTest, StartParamsRewindsGroupsAndCountsFramesFromTheGlobalCounter) {
    auto state = GlobalStateService::getInstance();
    // The service is shared by the whole process, so the counter is put back at the end to keep
    // this test from affecting later ones.
    const uint64_t saved = state->frameCounter;
    SVFilterCommonShader filter;
    filter.AddParam(0, "s", Sequence("s"));
    // Moves the sequence off its start, since otherwise the rewind by StartParams could not be
    // seen.
    filter.Group(0)->at("s")->NextUpload(0);
    // The low 32 bits are 0x64, that is 100. After the counter advances by 7 they are 107, and the
    // frame index is the distance from the start, 107 - 100 = 7.
    state->frameCounter = 0x1'0000'0064ull;  // only the low 32 bits count
    filter.StartParams();
    EXPECT_FLOAT_EQ(filter.Group(0)->at("s")->SequenceFloat(), 0.5f);
    state->frameCounter += 7;
    filter.UseParams(0);
    filter.UpdateParams(40.0f);
    EXPECT_EQ(filter.FrameIndex(), 7);
    state->frameCounter = saved;
}

TEST(CommonShaderConfigTest, CopyTakesGroupsAsFreshCopiesAndNoProgram) {
    DictText dict("<key>Name</key><string>src</string><key>FSPath</key><string>gain.fs</string>"
                  "<key>VSPath</key><string>pass.vs</string><key>GenIndex</key><string>1</string>" +
                  Group("Params", IntParam("a", "1")) + Group("Params1", IntParam("b", "2")));
    SVFilterCommonShader source;
    ASSERT_TRUE(source.ReadConfig(dict.Dict()));
    // Gives the source an active set, so that the empty one found in the copy shows it is not
    // carried over.
    source.UseParams(1);
    SVFilterCommonShader copy;
    EXPECT_EQ(&copy.CopyFrom(source), &copy);
    EXPECT_EQ(copy.GroupCount(), 2);
    EXPECT_EQ(copy.VertexPath(), source.VertexPath());
    EXPECT_EQ(copy.FragmentPath(), source.FragmentPath());
    EXPECT_TRUE(copy.GenIndex());
    EXPECT_TRUE(copy.GetName().empty());  // the name stays the copy's own
    EXPECT_TRUE(copy.ActiveParams().empty());
    EXPECT_FALSE(copy.IsInitialized());
    const OVShaderDataModel* a = copy.Group(0)->at("a").get();
    EXPECT_NE(a, source.Group(0)->at("a").get());
    // The copied parameter is a separate object with the same id. That id lets a running sequence
    // continue when a copy takes its place under a key.
    EXPECT_EQ(a->GetId(), source.Group(0)->at("a")->GetId());
    EXPECT_EQ(FirstInt(a), 1);
}

TEST(CommonShaderConfigTest, InitializeWithoutShaderPathIsLogged) {
    LogCapture log;
    // One empty path is enough to stop Initialize, even though the fragment path is given.
    SVFilterCommonShader filter("", "x.fs");
    filter.Initialize();
    EXPECT_TRUE(log.HasError({"SVFilterCommonShader::Initialize: shader path is empty!"}));
    EXPECT_FALSE(filter.IsInitialized());
    EXPECT_EQ(filter.Program(), nullptr);
}

TEST(RefOperatorConfigTest, ReadsReferencesInOrderWithTheirTextures) {
    OVPugiPlist plist;
    ASSERT_TRUE(plist.Load(CommonShaderData("pool_ref.plist")));
    // Both pointers lead into the loaded plist, which therefore has to stay alive while the
    // operators read from them.
    const OVPugiDict* withExtra = nullptr;
    const OVPugiDict* loose = nullptr;
    for (int i = 0; i < plist.GetRoot()->Count(); ++i) {
        const std::string name = plist.GetRoot()->At(i)->Get("Name").GetString();
        if (name == "withExtra") withExtra = plist.GetRoot()->At(i);
        if (name == "loose") loose = plist.GetRoot()->At(i);
    }
    ASSERT_TRUE(withExtra && loose);

    SVFilterCommonShaderRefOperator op;
    ASSERT_TRUE(op.ReadConfig(*withExtra));
    EXPECT_EQ(op.GetName(), "withExtra");
    // The two references form a chain: the first writes "halved", and the second reads that
    // texture as "uOther" and writes the destination. Their order in the entry must be kept, or
    // the second would read a texture not yet drawn.
    ASSERT_EQ(op.References().size(), 2u);
    const auto& first = *op.References()[0];
    EXPECT_EQ(first.filterName, "half");
    EXPECT_EQ(first.srcTexture, "SrcTexture");
    EXPECT_EQ(first.destTexture, "halved");
    EXPECT_EQ(first.useParams, 0);
    const auto& second = *op.References()[1];
    EXPECT_EQ(second.filterName, "average");
    EXPECT_EQ(second.destTexture, "DestTexture");
    EXPECT_EQ(second.extraTextures, (std::map<std::string, std::string>{{"uOther", "halved"}}));

    // The reference without "FilterName" is dropped.
    SVFilterCommonShaderRefOperator other;
    ASSERT_TRUE(other.ReadConfig(*loose));
    ASSERT_EQ(other.References().size(), 3u);
    EXPECT_EQ(other.References()[0]->filterName, "ghost");

    LogCapture log;
    // The operator list itself is well formed, so the refusal comes from the missing name alone.
    DictText noName("<key>Operator</key><array><dict><key>FilterName</key><string>a</string></dict></array>");
    SVFilterCommonShaderRefOperator unnamed;
    EXPECT_FALSE(unnamed.ReadConfig(noName.Dict()));
    EXPECT_TRUE(log.HasError({"find filter name failed!"}));
}

TEST(RefOperatorConfigTest, InitializeResolvesNamesOfItsPool) {
    DictText dict("<key>Name</key><string>op</string><key>Operator</key><array>"
                  "<dict><key>FilterName</key><string>a</string><key>UseParams</key><string>2</string></dict>"
                  "<dict><key>FilterName</key><string>missing</string></dict></array>");
    // Declared before the operators because they keep a pointer to the pool and raw pointers to
    // its filters; this way it is destroyed after them.
    CommonFilterPool pool;
    pool["a"] = std::make_unique<SVFilterCommonShader>();
    SVFilterCommonShaderRefOperator op;
    ASSERT_TRUE(op.ReadConfig(dict.Dict()));
    {
        LogCapture log;
        op.Initialize();
        EXPECT_TRUE(log.HasError({"SVFilterCommonShaderRefOperator::Initialize() m_pRefFilterPool == NULL"}));
        EXPECT_FALSE(op.IsInitialized());
    }
    op.SetRefFilterPool(&pool);
    LogCapture log;
    op.Initialize();
    EXPECT_TRUE(op.IsInitialized());
    EXPECT_EQ(op.References()[0]->filter, pool["a"].get());
    // Group 2 is kept although the pool's filter has no groups, so Initialize does not check the
    // index against the filter.
    EXPECT_EQ(op.References()[0]->useParams, 2);
    // An unknown name leaves a null filter in its place and is logged once. The operator still
    // counts as initialized, so code that walks the references has to allow for null.
    EXPECT_EQ(op.References()[1]->filter, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, {"SVFilterCommonShaderRefOperator::Initialize() missing is invalid"}), 1);

    // Its parameter operations change nothing.
    auto p = std::make_unique<OVShaderDataModel>();
    OVShaderDataModel loose;
    op.AddParam(0, "k", std::move(p));
    op.SetParam("k", &loose);
    op.SetParams(ShaderParamMap{{"k", &loose}});
    op.UseParams(1);
    op.UseParamsAndSet(1, ShaderParamMap{{"k", &loose}});
    EXPECT_FALSE(loose.Applied());

    // A copy takes the references (resolved) and the pool.
    SVFilterCommonShaderRefOperator copy;
    copy.CopyFrom(op);
    ASSERT_EQ(copy.References().size(), 2u);
    EXPECT_EQ(copy.References()[0]->filter, pool["a"].get());
    // The reference records are duplicated, while the filter pointer inside each still leads to
    // the one filter in the pool.
    EXPECT_NE(copy.References()[0].get(), op.References()[0].get());
}


// A pool filter that only counts what the operator asks of it.
class CountingFilter : public SVFilterCommonShaderInterface {
public:
    bool ReadConfig(const OVPugiDict&) override { return true; }
    void StartParams() override { ++starts; }
    void UpdateParams(float elapsedMs) override { elapsed += elapsedMs; }
    void AddParam(int, const std::string&, std::unique_ptr<OVShaderDataModel>) override {}
    void SetParams(const ShaderParamMap&) override {}
    void SetParam(const std::string&, OVShaderDataModel*) override {}
    void UseParams(int) override {}
    // Reports itself ready at once, so the test needs neither shaders nor a GL context.
    bool IsInitialized() const override { return true; }
    int starts = 0;
    // Adds up the times passed in, so both the number of updates and their values show in one
    // figure.
    float elapsed = 0.0f;
};

TEST(RefOperatorConfigTest, AFilterReferencedTwiceIsStartedAndUpdatedTwice) {
    DictText dict("<key>Name</key><string>op</string><key>Operator</key><array>"
                  "<dict><key>FilterName</key><string>count</string></dict>"
                  "<dict><key>FilterName</key><string>op</string></dict>"
                  "<dict><key>FilterName</key><string>count</string></dict></array>");
    CommonFilterPool pool;
    auto counting = std::make_unique<CountingFilter>();
    CountingFilter* count = counting.get();
    pool["count"] = std::move(counting);
    auto op = std::make_unique<SVFilterCommonShaderRefOperator>();
    ASSERT_TRUE(op->ReadConfig(dict.Dict()));
    op->SetRefFilterPool(&pool);
    // The raw pointer is taken before ownership moves into the pool, because op is null
    // afterwards.
    SVFilterCommonShaderRefOperator* self = op.get();
    pool["op"] = std::move(op);
    // Has to follow the insertion of "op" into the pool. Only then does the middle reference
    // resolve to the operator itself and create the cycle under test.
    self->Initialize();
    // The reference to the operator itself is passed over instead of recursing.
    self->StartParams();
    self->UpdateParams(10.0f);
    EXPECT_EQ(count->starts, 2);
    // Two references to the same filter, each passing on 10 ms, give 20.
    EXPECT_FLOAT_EQ(count->elapsed, 20.0f);
}

}  // namespace
}  // namespace Orvix::Test
