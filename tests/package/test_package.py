"""The packages as a product developer and a user meet them: an installed prefix that a
consumer project finds with find_package(SplashWnd) or pkg-config, the relocatable archives,
and the .deb (lintian, dpkg -i, splashctl from the path).

SPLASHWND_PACKAGE_BUILD names the POSIX release build that scripts/package.sh made (with its
packages/ folder); SPLASHWND_PACKAGE_WINDOWS_BUILD the Windows one. Without them the tests are
skipped.
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "process"))

import hostexample  # noqa: E402
from splashrun import settings_text  # noqa: E402

CONSUMER = os.path.join(HERE, "consumer")
RUN_TIMEOUT_S = 60
BUILD_TIMEOUT_S = 600
FOLDER_FILES = ["splashwnd", "splashctl", "Program Settings.ini", "include/splashwnd/host.h",
                "lib/libsplashwnd-host.so.1", "lib/libsplashwnd-host.a",
                "lib/cmake/SplashWnd/SplashWndConfig.cmake", "lib/pkgconfig/splashwnd-host.pc",
                "share/man/man1/splashwnd.1.gz", "share/man/man1/splashctl.1.gz"]
WINDOWS_FOLDER_FILES = ["SplashWnd.exe", "splashctl.exe", "Program Settings.ini",
                        "include/splashwnd/host.h", "lib/libsplashwnd-host.a",
                        "lib/cmake/SplashWnd/SplashWndConfig.cmake"]


def build_dir(variable):
    path = os.environ.get(variable)
    if not path or not os.path.isdir(os.path.join(path, "packages")):
        raise unittest.SkipTest(f"{variable} names a build made by scripts/package.sh")
    return os.path.abspath(path)


def package(build, pattern):
    found = glob.glob(os.path.join(build, "packages", pattern))
    if len(found) != 1:
        raise AssertionError(f"expected one {pattern} in {build}/packages, found {found}")
    return found[0]


def run(command, **kwargs):
    kwargs.setdefault("timeout", RUN_TIMEOUT_S)
    r = subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                       **kwargs)
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(command)} exited {r.returncode}:\n{r.stdout}\n{r.stderr}")
    return r.stdout


def headless_env(test):
    endpoints = tempfile.mkdtemp(prefix="splashwnd-ep-")
    test.addCleanup(shutil.rmtree, endpoints, True)
    env = dict(os.environ, SPLASHWND_DISPLAY="headless", SPLASHWND_ENDPOINT_DIR=endpoints)
    env.pop("DISPLAY", None)
    return env


def temp_dir(test, prefix):
    path = tempfile.mkdtemp(prefix=prefix)
    test.addCleanup(shutil.rmtree, path, True)
    return path


def build_consumer(test, prefix, extra_args=()):
    """Configures and builds the consumer project against prefix; returns its build folder."""
    build = temp_dir(test, "splashwnd-consumer-")
    run(["cmake", "-S", CONSUMER, "-B", build, f"-DCMAKE_PREFIX_PATH={prefix}",
         "-DCMAKE_BUILD_TYPE=Release", *extra_args], timeout=BUILD_TIMEOUT_S)
    run(["cmake", "--build", build], timeout=BUILD_TIMEOUT_S)
    return build


def write_settings(folder, display_ms):
    with open(os.path.join(folder, "Program Settings.ini"), "w", newline="") as f:
        f.write(settings_text(str(display_ms)))


def check_example_host(test, command, program, env, cwd=None):
    """Runs a consumer's host against program and checks its report."""
    code, lines, err = hostexample.run_host(
        [*command, str(hostexample.LOAD_MS), program], env, cwd or os.path.dirname(program))
    hostexample.check_report(test, code, lines, err)


def drive_with_splashctl(test, splashctl, program, env):
    """Starts program, and with splashctl waits for it, asks for the splash, quits and waits
    until it is gone."""
    proc = subprocess.Popen([program], cwd=os.path.dirname(program), env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    test.addCleanup(proc.wait)
    test.addCleanup(lambda: proc.poll() is None and proc.kill())
    run([splashctl, "wait", "--timeout", "10000"], env=env)
    test.assertNotEqual(int(run([splashctl, "window"], env=env), 16), 0)
    run([splashctl, "quit"], env=env)
    run([splashctl, "wait", "--gone", "--timeout", "10000"], env=env)
    test.assertEqual(proc.wait(timeout=RUN_TIMEOUT_S), 0)


class InstalledPrefix(unittest.TestCase):
    """cmake --install into a prefix, and a product built against it."""

    def test_consumer_finds_builds_and_runs(self):
        build = build_dir("SPLASHWND_PACKAGE_BUILD")
        prefix = temp_dir(self, "splashwnd-prefix-")
        run(["cmake", "--install", build, "--prefix", prefix])
        consumer = build_consumer(self, prefix)
        with open(os.path.join(consumer, "program.txt")) as f:
            program = f.read()
        self.assertEqual(program, os.path.join(prefix, "lib", "splashwnd", "splashwnd"))
        write_settings(os.path.dirname(program), hostexample.DISPLAY_MS)
        env = headless_env(self)
        for host in ("host_shared", "host_static"):
            with self.subTest(host=host):
                check_example_host(self, [os.path.join(consumer, host)], program, env)
        self.assertEqual(run([os.path.join(consumer, "status_cxx")], env=env).strip(),
                         "KorvaneSplashWndClass: no SplashWnd program is running")

        # Nothing of the layer inside (Win32 names such as Sleep) is visible to the product.
        lib = os.path.join(prefix, "lib")
        for nm in (["nm", "-g", "--defined-only", os.path.join(lib, "libsplashwnd-host.a")],
                   ["nm", "-D", "--defined-only", os.path.join(lib, "libsplashwnd-host.so.1")]):
            symbols = [line.split()[-1] for line in run(nm).splitlines()
                       if len(line.split()) == 3]
            self.assertTrue(symbols)
            self.assertEqual([s for s in symbols if not s.startswith("SplashHost")], [], nm)

        # The same example through pkg-config, with the C compiler alone.
        pc_env = dict(env, PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"))
        flags = run(["pkg-config", "--cflags", "--libs", "splashwnd-host"], env=pc_env).split()
        host = os.path.join(consumer, "host_pkgconfig")
        run(["cc", "-o", host, os.path.join(SOURCE, "examples", "host.c"), *flags,
             f"-Wl,-rpath,{os.path.join(prefix, 'lib')}"], timeout=BUILD_TIMEOUT_S)
        check_example_host(self, [host], program, env)


class Archive(unittest.TestCase):
    """The .tar.gz: one folder that works wherever it is unpacked."""

    def test_folder_travels_and_works(self):
        build = build_dir("SPLASHWND_PACKAGE_BUILD")
        unpacked = temp_dir(self, "splashwnd-archive-")
        # tar keeps the symbolic links and modes as a user's unpacking does.
        run(["tar", "-xzf", package(build, "*.tar.gz"), "-C", unpacked])
        (top,) = os.listdir(unpacked)
        # Moved after unpacking, as a product moves it next to itself.
        folder = os.path.join(unpacked, "product", "splash")
        os.makedirs(os.path.dirname(folder))
        os.rename(os.path.join(unpacked, top), folder)
        for name in FOLDER_FILES:
            self.assertTrue(os.path.exists(os.path.join(folder, name)), name)
        with open(os.path.join(folder, "Program Settings.ini")) as f:
            self.assertIn("[OEM]", f.read())

        env = headless_env(self)
        write_settings(folder, 0)
        drive_with_splashctl(self, os.path.join(folder, "splashctl"),
                             os.path.join(folder, "splashwnd"), env)
        write_settings(folder, hostexample.DISPLAY_MS)
        consumer = build_consumer(self, folder)
        with open(os.path.join(consumer, "program.txt")) as f:
            self.assertEqual(f.read(), os.path.join(folder, "splashwnd"))
        check_example_host(self, [os.path.join(consumer, "host_shared")],
                           os.path.join(folder, "splashwnd"), env)

    def test_windows_folder_builds_a_host_that_runs_under_wine(self):
        build = build_dir("SPLASHWND_PACKAGE_WINDOWS_BUILD")
        unpacked = temp_dir(self, "splashwnd-zip-")
        with zipfile.ZipFile(package(build, "*.zip")) as z:
            names = z.namelist()
            z.extractall(unpacked)
        tops = {name.split("/")[0] for name in names}
        self.assertEqual(len(tops), 1, tops)
        (top,) = tops
        for name in WINDOWS_FOLDER_FILES:
            self.assertIn(f"{top}/{name}", names)

        folder = os.path.join(unpacked, top)
        consumer = build_consumer(
            self, folder, [f"-DCMAKE_TOOLCHAIN_FILE={SOURCE}/cmake/mingw-w64.cmake"])
        if not shutil.which("wine"):
            self.skipTest("Wine is not installed (scripts/wine-env.sh --install)")
        write_settings(folder, hostexample.DISPLAY_MS)
        program = "Z:" + os.path.join(folder, "SplashWnd.exe").replace("/", "\\")
        check_example_host(self, [os.path.join(SOURCE, "scripts", "wine-env.sh"), "wine",
                                  os.path.join(consumer, "host_static.exe")], program,
                           dict(os.environ), folder)


class DebianPackage(unittest.TestCase):
    def setUp(self):
        self.deb = package(build_dir("SPLASHWND_PACKAGE_BUILD"), "*.deb")

    def test_layout_and_derived_dependencies(self):
        files = run(["dpkg-deb", "--contents", self.deb])
        for path in ("./usr/lib/splashwnd/splashwnd", "./usr/bin/splashctl",
                     "./usr/include/splashwnd/host.h", "./usr/lib/libsplashwnd-host.so.1.0",
                     "./usr/share/man/man1/splashctl.1.gz", "./usr/share/doc/splashwnd/copyright"):
            self.assertIn(path, files)
        depends = run(["dpkg-deb", "--field", self.deb, "Depends"])
        self.assertIn("libc6 (>=", depends)

    def test_lintian_reports_no_errors(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is not installed (scripts/deps.sh package)")
        r = subprocess.run(["lintian", "--fail-on", "error", self.deb], capture_output=True,
                           text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotIn("\nE: ", "\n" + r.stdout)

    def test_installs_and_splashctl_works_from_the_path(self):
        if os.geteuid() != 0:
            self.skipTest("dpkg -i needs root")
        installed = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "splashwnd"],
                                   capture_output=True, text=True)
        if "installed" in installed.stdout:
            self.skipTest("a splashwnd package is installed on this machine; left alone")
        self.addCleanup(dpkg, "--purge", "splashwnd")
        dpkg("-i", self.deb)
        self.assertEqual(shutil.which("splashctl"), "/usr/bin/splashctl")
        run(["splashctl", "--help"])
        self.assertEqual(run(["pkg-config", "--modversion", "splashwnd-host"]).strip(), "1.0")
        consumer = build_consumer(self, "/usr")
        with open(os.path.join(consumer, "program.txt")) as f:
            self.assertEqual(f.read(), "/usr/lib/splashwnd/splashwnd")
        # The program reads its settings beside itself; this run's go there for the test only.
        settings = "/usr/lib/splashwnd/Program Settings.ini"
        self.addCleanup(lambda: os.path.exists(settings) and os.remove(settings))
        write_settings(os.path.dirname(settings), 0)
        drive_with_splashctl(self, "splashctl", "/usr/lib/splashwnd/splashwnd",
                             headless_env(self))


def dpkg(*args):
    """dpkg, retried while another one holds its lock."""
    for _ in range(30):
        r = subprocess.run(["dpkg", *args], capture_output=True, text=True, timeout=300)
        if r.returncode == 0:
            return
        if "lock" not in r.stderr:
            break
        time.sleep(2)
    raise AssertionError(f"dpkg {' '.join(args)} exited {r.returncode}:\n{r.stdout}\n{r.stderr}")


if __name__ == "__main__":
    unittest.main()
