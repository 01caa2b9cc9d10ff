"""Headless LibreOffice for the tests: a private user profile with the extension installed
by unopkg, one office process per test, reached over a UNO pipe.

Runs under Debian's /usr/bin/python3, the interpreter that python3-uno serves."""
import os
import signal
import subprocess
import time

import uno
from com.sun.star.beans import PropertyValue

PROGRAM = os.environ.get("TNV_OFFICE_PROGRAM", "/usr/lib/libreoffice/program")
CONNECT_SECONDS = 90


def install_extension(profile, oxt):
    """unopkg add into the profile. unopkg refuses to add a user extension as root, so as
    root it runs as an ordinary user of a user namespace of its own."""
    command = [os.path.join(PROGRAM, "unopkg"), "add", "-env:UserInstallation=" + uno.systemPathToFileUrl(profile), oxt]
    if os.geteuid() == 0:
        command = ["unshare", "--map-user=1000", "--map-group=1000"] + command
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL, timeout=120)


class Office:
    """One soffice process on the profile; env is its environment, log an open file that
    takes its output."""

    def __init__(self, profile, env, log):
        self.pipe = "tnvcalc%d_%d" % (os.getpid(), time.monotonic_ns())
        connection = "pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe
        self.process = subprocess.Popen(
            [os.path.join(PROGRAM, "soffice"), "--headless", "--invisible", "--nologo", "--norestore",
             "--nodefault", "--nolockcheck", "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
             "--accept=" + connection],
            env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + CONNECT_SECONDS
        while True:
            try:
                self.ctx = resolver.resolve("uno:" + connection)
                break
            except Exception:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    self.stop()
                    raise RuntimeError("soffice did not answer on its pipe")
                time.sleep(0.1)
        self.desktop = self.ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)

    def new_sheet(self):
        return self.open("private:factory/scalc")

    def open(self, url):
        return self.desktop.loadComponentFromURL(url, "_blank", 0, (PropertyValue(Name="Hidden", Value=True),))

    def set_setting(self, name, value):
        """Writes one of the add-in's settings into the profile's configuration."""
        self.set_configuration("/org.tarnavo3.calc.Settings/Functions", name, value)

    def set_configuration(self, path, name, value):
        """Writes one value of the profile's configuration, e.g. the locale under
        /org.openoffice.Setup/L10N (which a later office on the profile starts with)."""
        provider = self.ctx.ServiceManager.createInstanceWithContext(
            "com.sun.star.configuration.ConfigurationProvider", self.ctx)
        node = PropertyValue(Name="nodepath", Value=path)
        access = provider.createInstanceWithArguments("com.sun.star.configuration.ConfigurationUpdateAccess", (node,))
        access.replaceByName(name, value)
        access.commitChanges()

    def stop(self):
        if self.process.poll() is None:
            try:
                components = self.desktop.getComponents().createEnumeration()
                while components.hasMoreElements():
                    components.nextElement().close(True)
                self.desktop.terminate()
            except Exception:
                pass  # the bridge goes down with the office
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
