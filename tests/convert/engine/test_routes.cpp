#include "tests/support/format_numbers.h"
#include "test_routes.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "common/temp_target.h"
#include "convert/engine/paths.h"

namespace tram::test {

const RouteTable& engine_test_routes() {
    static const RouteTable table = [] {
        RouteTable t = default_routes();
        RouteFn real = t.find(TargetRoute(1), SourceRoute(1))->run;
        t.set(TargetRoute(1), SourceRoute(1), "the imaging library",
              [real](BatchState& s, Settings& st, BatchHost& h, BatchFile& f) {
                  const std::string base = paths::base_name(f.displaySource);
                  if (base.rfind("crash", 0) == 0) {
                      // Half a picture in the target and in a hidden temporary one, as a writer
                      // that crashes leaves them.
                      std::ofstream(f.target) << "half a picture";
                      TempTarget temp(f.target, paths::split(f.target).extension);
                      temp.write("half a picture");
                      std::abort();
                  }
                  if (base.rfind("env", 0) == 0) {
                      // What the worker was given: the imaging library's threads and its folder.
                      const char* threads = std::getenv("MAGICK_THREAD_LIMIT");
                      char folder[4096] = {};
                      std::ofstream(f.displaySource + ".env")
                          << (threads ? threads : "unset") << " " << (::getcwd(folder, sizeof folder) ? folder : "");
                      return real(s, st, h, f);
                  }
                  if (base.rfind("slow", 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  if (base.rfind("hang", 0) == 0) {
                      std::ofstream(f.target) << "half a picture";
                      TempTarget temp(f.target, ".jpg");
                      temp.write("half a picture");
                      const pid_t child = ::fork();
                      if (child == 0) {
                          ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
                          ::_exit(127);
                      }
                      std::ofstream(f.displaySource + ".child") << child;
                      std::this_thread::sleep_for(std::chrono::seconds(60));
                  }
                  return real(s, st, h, f);
              });
        return t;
    }();
    return table;
}

}  // namespace tram::test
