"""The packages as a product developer and a user meet them: an installed prefix that a
consumer project finds with find_package(SplashWnd) or pkg-config, statically linked too, the
relocatable archives, and the .deb packages (lintian, hardening-check, dpkg -i, the tools
from the path).

SPLASHWND_PACKAGE_BUILD names the POSIX release build that scripts/package.sh made (with its
packages/ folder); SPLASHWND_PACKAGE_WINDOWS_BUILD the Windows one. Without them the tests are
skipped.
"""

import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "process"))

import hostexample  # noqa: E402
from splashrun import settings_text  # noqa: E402

CONSUMER = os.path.join(HERE, "consumer")
RUN_TIMEOUT_S = 60
BUILD_TIMEOUT_S = 600


def header_version():
    """The version the public header states, which the build checks against the project's."""
    with open(os.path.join(SOURCE, "include", "splashwnd", "host.h")) as f:
        text = f.read()
    parts = [re.search(rf"^#define SPLASHWND_VERSION_{p} (\d+)$", text, re.M).group(1)
             for p in ("MAJOR", "MINOR", "PATCH")]
    return ".".join(parts)


def multiarch():
    return run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).strip()


def folder_files(libdir):
    """What the POSIX archive and an installed prefix hold, below the executables."""
    return ["include/splashwnd/host.h", f"{libdir}/libsplashwnd-host.so.1",
            f"{libdir}/libsplashwnd-host.a", f"{libdir}/cmake/SplashWnd/SplashWndConfig.cmake",
            f"{libdir}/pkgconfig/splashwnd-host.pc", "share/man/man1/splashwnd.1.gz",
            "share/man/man1/splashctl.1.gz", "share/man/man1/bmptool.1.gz"]


ARCHIVE_TOP_FILES = ["splashwnd", "splashctl", "bmptool", "Program Settings.ini", "LICENSE",
                     "README"]
WINDOWS_EXECUTABLES = ["SplashWnd.exe", "splashctl.exe", "bmptool.exe", "host.exe"]
WINDOWS_TEXT_FILES = ["Program Settings.ini", "LICENSE.txt", "README.txt"]
WINDOWS_FOLDER_FILES = [*WINDOWS_EXECUTABLES, *WINDOWS_TEXT_FILES, "include/splashwnd/host.h",
                        "lib/libsplashwnd-host.a", "lib/cmake/SplashWnd/SplashWndConfig.cmake"]
DEB_PACKAGES = ["splashwnd", "libsplashwnd-host1", "libsplashwnd-host-dev"]
# Settings of the .deb: a configuration file in /etc, linked from beside the program.
DEB_SETTINGS = "/etc/splashwnd/settings.ini"
DEB_PROGRAM = "/usr/lib/splashwnd/splashwnd"

# The lintian tags the packages keep, each for a reason.
EXPLAINED_LINTIAN_TAGS = {
    # The project's notice is "Copyright the SplashWnd authors": it names the holders and no
    # year, and lintian looks for a year.
    "copyright-without-copyright-notice",
    # The library's interface is a few C functions; the shlibs file gives the lower bound for
    # the soname, which serves until the interface grows.
    "no-symbols-control-file",
    # The program lives in /usr/lib/splashwnd, where it reads its settings, and is started by
    # its host, not from the path; its page is still where its users look.
    "spare-manual-page",
}
# dpkg-buildflags' hardening features, and the hardening-check option that leaves one out.
HARDENING_OPTIONS = {"pie": "--nopie", "stackprotector": "--nostackprotector",
                     "fortify": "--nofortify", "relro": "--norelro", "bindnow": "--nobindnow",
                     "branch": "--nocfprotection", "stackclash": "--nostackclash"}


def build_dir(variable):
    path = os.environ.get(variable)
    if not path or not os.path.isdir(os.path.join(path, "packages")):
        raise unittest.SkipTest(f"{variable} names a build made by scripts/package.sh")
    return os.path.abspath(path)


def packages(build, pattern):
    return sorted(glob.glob(os.path.join(build, "packages", pattern)))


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


def static_pkgconfig_host(test, pc_env, out):
    """The example host linked statically, with what pkg-config --static names alone."""
    flags = run(["pkg-config", "--cflags", "--static", "--libs", "splashwnd-host"],
                env=pc_env).split()
    run(["cc", "-static", "-o", out, os.path.join(SOURCE, "examples", "host.c"), *flags],
        timeout=BUILD_TIMEOUT_S)
    test.assertIn("statically linked", run(["file", out]))
    return out


def check_tool_versions(test, folder, version):
    """--version of the tools in folder."""
    for tool in ("splashctl", "bmptool"):
        test.assertEqual(run([os.path.join(folder, tool), "--version"], env=headless_env(test)),
                         f"{tool} {version}\n")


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


def write_settings(folder, display_ms, name="Program Settings.ini"):
    with open(os.path.join(folder, name), "w", newline="") as f:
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
        libdir = f"lib/{multiarch()}"
        for name in folder_files(libdir):
            self.assertTrue(os.path.exists(os.path.join(prefix, name)), name)
        consumer = build_consumer(self, prefix)
        with open(os.path.join(consumer, "program.txt")) as f:
            program = f.read()
        self.assertEqual(program, os.path.join(prefix, "lib", "splashwnd", "splashwnd"))
        # The imported executables, and the tools the consumer's build step ran.
        with open(os.path.join(consumer, "executables.txt")) as f:
            self.assertEqual(f.read().split("\n")[:3],
                             [program, os.path.join(prefix, "bin", "splashctl"),
                              os.path.join(prefix, "bin", "bmptool")])
        with open(os.path.join(consumer, "tool-versions.txt")) as f:
            version = header_version()
            self.assertEqual(f.read(), f"splashctl {version}\nbmptool {version}\n")

        write_settings(os.path.dirname(program), hostexample.DISPLAY_MS)
        env = headless_env(self)
        for host in ("host_shared", "host_static"):
            with self.subTest(host=host):
                check_example_host(self, [os.path.join(consumer, host)], program, env)
        self.assertEqual(run([os.path.join(consumer, "status_cxx")], env=env).strip(),
                         "KorvaneSplashWndClass: no SplashWnd program is running")

        # Nothing of the layer inside (Win32 names such as Sleep) is visible to the product.
        lib = os.path.join(prefix, libdir)
        for nm in (["nm", "-g", "--defined-only", os.path.join(lib, "libsplashwnd-host.a")],
                   ["nm", "-D", "--defined-only", os.path.join(lib, "libsplashwnd-host.so.1")]):
            symbols = [line.split()[-1] for line in run(nm).splitlines()
                       if len(line.split()) == 3]
            self.assertTrue(symbols)
            self.assertEqual([s for s in symbols if not s.startswith("SplashHost")], [], nm)

        # The same example through pkg-config, with the C compiler alone: against the shared
        # library, and linked statically with what pkg-config --static adds.
        pc_env = dict(env, PKG_CONFIG_PATH=os.path.join(lib, "pkgconfig"))
        flags = run(["pkg-config", "--cflags", "--libs", "splashwnd-host"], env=pc_env).split()
        host = os.path.join(consumer, "host_pkgconfig")
        run(["cc", "-o", host, os.path.join(SOURCE, "examples", "host.c"), *flags,
             f"-Wl,-rpath,{lib}"], timeout=BUILD_TIMEOUT_S)
        static_host = static_pkgconfig_host(self, pc_env, os.path.join(consumer, "host_pc_static"))
        for command in (host, static_host):
            with self.subTest(host=command):
                check_example_host(self, [command], program, env)

    def test_every_piece_states_the_version(self):
        build = build_dir("SPLASHWND_PACKAGE_BUILD")
        version = header_version()
        prefix = temp_dir(self, "splashwnd-prefix-")
        run(["cmake", "--install", build, "--prefix", prefix])
        check_tool_versions(self, os.path.join(prefix, "bin"), version)
        pc_env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, "lib", multiarch(),
                                                               "pkgconfig"))
        self.assertEqual(run(["pkg-config", "--modversion", "splashwnd-host"], env=pc_env).strip(),
                         version)
        for page in ("splashwnd", "splashctl", "bmptool"):
            with gzip.open(os.path.join(prefix, "share", "man", "man1", f"{page}.1.gz"), "rt") as f:
                text = f.read()
            self.assertRegex(
                text, rf'^\.TH {page.upper()} 1 "[0-9-]+" "SplashWnd {re.escape(version)}"')
            # Where the settings are read from, and what the environment changes.
            sections = [".SH ENVIRONMENT"] + ([".SH FILES"] if page == "splashwnd" else [])
            for section in sections:
                self.assertIn(section, text, page)
        for deb in packages(build, "*.deb"):
            self.assertEqual(run(["dpkg-deb", "--field", deb, "Version"]).strip(), version)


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
        for name in ARCHIVE_TOP_FILES + folder_files(f"lib/{multiarch()}"):
            self.assertTrue(os.path.exists(os.path.join(folder, name)), name)
        with open(os.path.join(folder, "Program Settings.ini")) as f:
            self.assertIn("[OEM]", f.read())
        with open(os.path.join(folder, "LICENSE")) as f:
            self.assertIn("Copyright the SplashWnd authors", f.read())
        check_tool_versions(self, folder, header_version())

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
        for name in WINDOWS_TEXT_FILES:
            with open(os.path.join(folder, name), "rb") as f:
                text = f.read()
            with self.subTest(text=name):
                self.assertIn(b"\r\n", text)
                self.assertNotRegex(text, rb"[^\r]\n")
        with open(os.path.join(folder, "LICENSE.txt"), "rb") as f:
            self.assertIn(b"Copyright the SplashWnd authors", f.read())
        for name in WINDOWS_EXECUTABLES:
            with self.subTest(executable=name):
                check_windows_resources(self, os.path.join(folder, name), header_version())
        consumer = build_consumer(
            self, folder, [f"-DCMAKE_TOOLCHAIN_FILE={SOURCE}/cmake/mingw-w64.cmake"])
        if not shutil.which("wine"):
            self.skipTest("Wine is not installed (scripts/wine-env.sh --install)")
        write_settings(folder, hostexample.DISPLAY_MS)
        program = "Z:" + os.path.join(folder, "SplashWnd.exe").replace("/", "\\")
        check_example_host(self, [os.path.join(SOURCE, "scripts", "wine-env.sh"), "wine",
                                  os.path.join(consumer, "host_static.exe")], program,
                           dict(os.environ), folder)


def check_windows_resources(test, exe, version):
    """The version resource, the manifest and (but for the example) an icon."""
    name = os.path.basename(exe)
    rc = run(["x86_64-w64-mingw32-windres", "-i", exe, "-O", "rc"])
    major, minor, patch = version.split(".")
    test.assertIn(f"FILEVERSION {major}, {minor}, {patch}, 0", rc)
    for key, value in (("FileVersion", version), ("ProductVersion", version),
                       ("OriginalFilename", name), ("ProductName", "SplashWnd")):
        test.assertIn(f'VALUE "{key}", "{value}"', rc)
    test.assertEqual(" RT_GROUP_ICON " in rc, name != "host.exe")

    with open(exe, "rb") as f:
        data = f.read()
    start = data.index(b"<?xml")
    end = data.index(b"</assembly>", start) + len(b"</assembly>")
    manifest = ElementTree.fromstring(data[start:end])
    ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
          "c": "urn:schemas-microsoft-com:compatibility.v1",
          "w5": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
          "w16": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
    test.assertEqual(manifest.find("v1:assemblyIdentity", ns).get("version"), f"{version}.0")
    level = manifest.find(".//v3:requestedExecutionLevel", ns)
    test.assertEqual((level.get("level"), level.get("uiAccess")), ("asInvoker", "false"))
    test.assertEqual(len(manifest.findall(".//c:supportedOS", ns)), 4)
    test.assertEqual(manifest.find(".//w5:dpiAware", ns).text, "true/pm")
    test.assertEqual(manifest.find(".//w16:dpiAwareness", ns).text, "PerMonitorV2, PerMonitor")


class DebianPackage(unittest.TestCase):
    def setUp(self):
        build = build_dir("SPLASHWND_PACKAGE_BUILD")
        self.debs = {run(["dpkg-deb", "--field", deb, "Package"]).strip(): deb
                     for deb in packages(build, "*.deb")}
        self.assertEqual(sorted(self.debs), sorted(DEB_PACKAGES))

    def contents(self, name):
        listing = run(["dpkg-deb", "--contents", self.debs[name]])
        return set(re.findall(r"^\S+ \S+ +\d+ \S+ \S+ \.(.*?)(?: -> .*)?$", listing, re.M))

    def test_split_by_policy(self):
        arch = multiarch()
        lib = f"/usr/lib/{arch}"
        for name, paths in (
                ("splashwnd", [DEB_PROGRAM, "/usr/bin/splashctl", "/usr/bin/bmptool",
                               DEB_SETTINGS, "/usr/lib/splashwnd/Program Settings.ini",
                               "/usr/share/man/man1/bmptool.1.gz"]),
                ("libsplashwnd-host1", [f"{lib}/libsplashwnd-host.so.1",
                                        f"{lib}/libsplashwnd-host.so.{header_version()}"]),
                ("libsplashwnd-host-dev", ["/usr/include/splashwnd/host.h",
                                           f"{lib}/libsplashwnd-host.so",
                                           f"{lib}/libsplashwnd-host.a",
                                           f"{lib}/pkgconfig/splashwnd-host.pc",
                                           f"{lib}/cmake/SplashWnd/SplashWndConfig.cmake"])):
            with self.subTest(package=name):
                files = self.contents(name)
                for path in [*paths, f"/usr/share/doc/{name}/copyright",
                             f"/usr/share/doc/{name}/changelog.gz"]:
                    self.assertIn(path, files)
                # Nothing of the shared library's but in its own package.
                if name != "libsplashwnd-host1":
                    self.assertFalse([f for f in files if ".so." in f], name)
                deb = self.debs[name]
                self.assertTrue(run(["dpkg-deb", "--field", deb, "Homepage"]).strip())
                self.assertNotIn("example", run(["dpkg-deb", "--field", deb, "Maintainer"]))
                # No maintainer scripts: the ldconfig trigger does what they would.
                control = run(["dpkg-deb", "--info", deb])
                for script in ("postinst", "postrm", "preinst", "prerm"):
                    self.assertNotIn(f" {script} ", control)
        depends = run(["dpkg-deb", "--field", self.debs["libsplashwnd-host1"], "Depends"])
        self.assertIn("libc6 (>=", depends)
        self.assertIn("activate-noawait ldconfig",
                      run(["dpkg-deb", "--info", self.debs["libsplashwnd-host1"], "triggers"]))
        self.assertIn(f"libsplashwnd-host1 (= {header_version()})",
                      run(["dpkg-deb", "--field", self.debs["libsplashwnd-host-dev"], "Depends"]))
        self.assertEqual(run(["dpkg-deb", "--info", self.debs["splashwnd"], "conffiles"]).split(),
                         [DEB_SETTINGS])
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            self.assertIn("Copyright the SplashWnd authors", f.read())

    def test_lintian_keeps_only_explained_tags(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is not installed (scripts/deps.sh package)")
        r = subprocess.run(["lintian", "--display-info", *self.debs.values()],
                           capture_output=True, text=True, timeout=600)
        tags = [line for line in r.stdout.splitlines() if re.match(r"^[EWIXP]: ", line)]
        unexplained = [t for t in tags if t.split()[2] not in EXPLAINED_LINTIAN_TAGS]
        self.assertEqual(unexplained, [], r.stdout + r.stderr)

    def test_shipped_binaries_are_hardened(self):
        if not shutil.which("hardening-check"):
            self.skipTest("hardening-check is not installed (scripts/deps.sh package)")
        features = run(["dpkg-buildflags", "--query-features", "hardening"],
                       env=dict(os.environ, DEB_BUILD_MAINT_OPTIONS="hardening=+all"))
        enabled = set(re.findall(r"^Feature: (\S+)\nEnabled: yes", features, re.M))
        # (Its --help exits 1.)
        known = subprocess.run(["hardening-check", "--help"], capture_output=True, text=True,
                               timeout=RUN_TIMEOUT_S).stdout
        skipped = [option for feature, option in HARDENING_OPTIONS.items()
                   if feature not in enabled and option in known]
        root = temp_dir(self, "splashwnd-deb-")
        for deb in self.debs.values():
            run(["dpkg-deb", "-x", deb, root])
        binaries = []
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                if os.path.islink(path):
                    continue
                with open(path, "rb") as f:
                    if f.read(4) == b"\x7fELF":
                        binaries.append(path)
        self.assertEqual(len(binaries), 4, binaries)
        r = subprocess.run(["hardening-check", *skipped, *binaries], capture_output=True,
                           text=True, timeout=RUN_TIMEOUT_S)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_installs_and_the_tools_work_from_the_path(self):
        if os.geteuid() != 0:
            self.skipTest("dpkg -i needs root")
        for name in DEB_PACKAGES:
            installed = subprocess.run(["dpkg-query", "-W", "-f=${Status}", name],
                                       capture_output=True, text=True)
            if "installed" in installed.stdout:
                self.skipTest(f"the {name} package is installed on this machine; left alone")
        # Registered first, so that a failed install is purged too.
        self.addCleanup(dpkg, "--purge", *DEB_PACKAGES)
        dpkg("-i", *self.debs.values())
        version = header_version()
        for tool in ("splashctl", "bmptool"):
            self.assertEqual(shutil.which(tool), f"/usr/bin/{tool}")
            self.assertEqual(run([tool, "--version"], env=headless_env(self)),
                             f"{tool} {version}\n")
        run(["splashctl", "--help"])
        self.assertEqual(run(["pkg-config", "--modversion", "splashwnd-host"]).strip(), version)
        consumer = build_consumer(self, "/usr")
        with open(os.path.join(consumer, "program.txt")) as f:
            self.assertEqual(f.read(), DEB_PROGRAM)
        static_pkgconfig_host(self, dict(os.environ), os.path.join(consumer, "host_pc_static"))
        # The program reads the configuration file in /etc through the link beside it. The
        # package's purge removes the file this test changes.
        write_settings(os.path.dirname(DEB_SETTINGS), 0, os.path.basename(DEB_SETTINGS))
        drive_with_splashctl(self, "splashctl", DEB_PROGRAM, headless_env(self))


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
