// `zoq schema`: the demo and every fixture validate against it, and it refuses what the loader
// refuses (an unknown member, a value of the wrong kind). Validated with python3-jsonschema, a test
// dependency only; the test is skipped where it is not installed.

#include "zoq_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

namespace zoq::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Validates every JSON file of the trees named on the command line against the schema, by kind: a
// project file, a scene, an object template or a data asset. Resources/ (scenario files) and files of
// other shapes (input scripts) are not content of this schema; a file that is not JSON is left to the
// loader's own tests. Then it checks that a few broken documents are refused.
constexpr const char* kValidator = R"(
import json, os, sys
try:
    import jsonschema
except ImportError:
    sys.exit(77)
schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
def errors(doc, kind):
    v = jsonschema.Draft202012Validator(dict(schema, **{'$ref': '#/$defs/' + kind}))
    return ['/'.join(map(str, e.absolute_path)) + ': ' + e.message[:160] for e in v.iter_errors(doc)]
checked = 0
for base in sys.argv[2:]:
    for folder, dirs, files in os.walk(base):
        dirs[:] = sorted(d for d in dirs if d != 'Resources')
        for name in sorted(files):
            if not name.endswith('.json'):
                continue
            path = os.path.join(folder, name)
            try:
                doc = json.load(open(path, encoding='utf-8'))
            except ValueError:
                continue
            if not isinstance(doc, dict):
                continue
            kind = ('scene' if 'objects' in doc else 'template' if 'template' in doc
                    else 'project' if 'scenes' in doc else 'asset' if 'type' in doc else None)
            if kind is None:
                continue
            checked += 1
            for e in errors(doc, kind):
                print('INVALID', path, e)
print('CHECKED', checked)
broken = [
    ({'objects': [{'name': 'A', 'components': [{'type': 'LogMessage', 'enabeld': True}]}]}, 'scene'),
    ({'objects': [{'name': 'A', 'components': [{'type': 'zoq::Light', 'intensity': 'bright'}]}]}, 'scene'),
    ({'objects': [{'name': 'A', 'colour': 1}]}, 'scene'),
    ({'template': {'components': []}}, 'template'),
    ({'type': 'zoq::TimelineAsset', 'duration': 'long'}, 'asset'),
    ({'scenes': []}, 'project'),
]
for doc, kind in broken:
    if not errors(doc, kind):
        print('ACCEPTED', json.dumps(doc))
)";

TEST(ZoqSchema, TheDemoAndEveryFixtureValidateAndMistakesAreRefused) {
  ScratchDir scratch;
  const ZoqRun schema = runZoq({"schema"}, scratch.path());
  ASSERT_EQ(schema.exitCode, 0) << schema.err;
  scratch.write("schema.json", schema.out);
  scratch.write("validate.py", kValidator);
  const std::filesystem::path source(ZOQ_SOURCE_DIR);
  const std::string command = "python3 " + (scratch.path() / "validate.py").string() + " " +
                              (scratch.path() / "schema.json").string() + " " + (source / "content" / "demo").string() +
                              " " + (source / "tests" / "fixtures").string() + " > " +
                              (scratch.path() / "report.txt").string() + " 2>&1";
  const int status = std::system(command.c_str());
  const std::string report = readFile(scratch.path() / "report.txt");
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "python3-jsonschema is not installed";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
  EXPECT_THAT(report, Not(HasSubstr("INVALID"))) << report;
  EXPECT_THAT(report, Not(HasSubstr("ACCEPTED"))) << report;
  EXPECT_THAT(report, HasSubstr("CHECKED ")) << report;
  EXPECT_THAT(report, Not(HasSubstr("CHECKED 0\n"))) << report;
}

} // namespace
} // namespace zoq::testing
