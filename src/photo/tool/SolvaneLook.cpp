// solvane_look: the still-image tool without a window. Opens a portrait, finds its faces,
// applies one whole look of a makeup list to one face (the first, or --face N counted from 0
// in the tool's face list) the way the tool's "一键妆容" list does, and writes the finished
// picture.
//
//   solvane_look --photo FILE --list MAKEUP.json --look N --output OUT.jpg [--face N] [--root DIR]
//   solvane_look --list MAKEUP.json --names
//
// --list is a whole-look list inside a material tree (<tree>/MakeUpMaterial/MakingUpPlist/
// MAKEUP.json); the part files it names are read from <tree>. --look counts from 1 in the
// list's order; 0 is the dialog's "none": the retouched photo without makeup. --root is the
// folder holding models/ and resources/ (default: the networks where the live program finds
// them, $OV_MODEL_ROOT or the program's models folder, and the program's resources). --names prints one line per look: its number and its shown name (id and title).
// The output is a JPEG unless it ends in ".png" or ".bmp". Exit code 0 on success, 1 on bad
// input or a failure, naming the file. A part that cannot be applied (its file or a picture
// it draws with is missing) is named on stderr, the rest of the look is still drawn and
// written, and the exit code is 1.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "parts/PartKinds.h"
#include "photo/tool/StillImageView.h"
#include "platform/GLContext.h"
#include "platform/Processors.h"

namespace {

using namespace Orvix;
namespace fs = std::filesystem;

struct Arguments {
    std::string photo;
    std::string list;
    std::string output;
    std::string root;  // empty: the program's own folders
    int look = -1;
    int face = 0;
    bool names = false;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: solvane_look --photo FILE --list MAKEUP.json --look N --output OUT.jpg [--face N] [--root DIR]\n"
                 "       solvane_look --list MAKEUP.json --names\n");
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "solvane_look: %s\n", message.c_str());
    return 1;
}

// 0 parsed, 1 bad arguments (message printed).
int Parse(int argc, char** argv, Arguments* args) {
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--help" || key == "-h") {
            Usage();
            return 1;
        }
        if (key == "--names") {
            args->names = true;
            continue;
        }
        if (i + 1 >= argc) {
            Usage();
            return Fail(key + ": a value is missing");
        }
        const std::string value = argv[++i];
        if (key == "--photo") {
            args->photo = value;
        } else if (key == "--list") {
            args->list = value;
        } else if (key == "--output") {
            args->output = value;
        } else if (key == "--root") {
            args->root = value;
        } else if (key == "--look" || key == "--face") {
            int number = -1;
            try {
                size_t used = 0;
                number = std::stoi(value, &used);
                if (used != value.size()) number = -1;
            } catch (const std::exception&) {
                number = -1;
            }
            if (number < 0) return Fail(key + " " + value + ": not a " + key.substr(2) + " number (0 or more)");
            (key == "--look" ? args->look : args->face) = number;
        } else {
            Usage();
            return Fail(key + ": unknown option");
        }
    }
    if (args->list.empty() || (!args->names && (args->photo.empty() || args->output.empty() || args->look < 0))) {
        Usage();
        return Fail("--list and either --names or --photo, --look and --output are required");
    }
    return 0;
}

// The folder holding "MakeUpMaterial" for a list at <tree>/MakeUpMaterial/MakingUpPlist/x.json.
std::string TreeOf(const std::string& list) {
    return fs::absolute(fs::path(list)).parent_path().parent_path().parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (Parse(argc, argv, &args) != 0) return 1;
    std::error_code ec;
    if (!fs::is_regular_file(args.list, ec)) return Fail(args.list + ": no such makeup list");
    if (!args.names && !fs::is_regular_file(args.photo, ec)) return Fail(args.photo + ": no such photo");

    MakeupCatalogue catalogue;
    catalogue.SetRoot(TreeOf(args.list));
    if (!catalogue.LoadPartList(args.list)) return Fail(args.list + ": not a readable makeup list");
    const int count = catalogue.WholeLookCount();
    if (args.names) {
        for (int look = 1; look <= count; ++look) std::printf("%d\t%s\n", look, catalogue.WholeLook(look)->name.c_str());
        return 0;
    }
    if (args.look > count)
        return Fail(args.list + ": there is no look " + std::to_string(args.look) + " (the list holds " +
                    std::to_string(count) + ")");

    MatchAnalysisThreadsToUsableProcessors();  // a container's CPU quota
    std::string error;
    auto context = OffscreenGLContext::Create(64, 64, &error);
    if (!context) return Fail("no offscreen GL context: " + error);
    RegisterAllPartKinds();
    StillImageView view;
    if (!args.root.empty()) {
        view.SetModelRoot(args.root);
        view.SetResourceRoot((fs::path(args.root) / "resources").string());
    }
    view.Catalogue() = catalogue;
    if (!view.Create()) return Fail("the still-image view could not be created");
    int status = 0;
    if (!view.OpenImage(args.photo)) {
        status = Fail(args.photo + ": the photo cannot be decoded");
    } else if (view.FaceCount() == 0) {
        for (const std::string& problem : view.TakeProblems()) Fail(problem);
        status = Fail(args.photo + ": no face found (are the networks under " + view.ModelRoot() + "? scripts/fetch)");
    } else if (args.face >= view.FaceCount()) {
        status = Fail(args.photo + ": there is no face " + std::to_string(args.face) + " (the photo shows " +
                      std::to_string(view.FaceCount()) + ")");
    } else {
        int selections[36], alphas[18] = {};
        std::fill(selections, selections + 36, -1);
        view.SetFaceIndex(args.face);
        view.ApplyWholeLook(args.face, args.look, selections, alphas);
        // The parts that can be applied are drawn and written; any part left out (named while
        // the look was applied and rendered) fails the run.
        const bool rendered = view.Render();
        for (const std::string& problem : view.TakeProblems()) status = Fail(problem);
        if (!rendered || !view.SavePicture(args.output, &error)) {
            status = Fail(args.output + ": the picture cannot be written" + (error.empty() ? "" : ": " + error));
        } else if (status != 0) {
            std::fprintf(stderr, "solvane_look: %s written without the parts named above\n", args.output.c_str());
        }
    }
    if (status == 0) std::printf("look %d on %s (%dx%d) written to %s\n", args.look, args.photo.c_str(), view.Width(),
                                 view.Height(), args.output.c_str());
    view.Destroy();
    return status;
}
