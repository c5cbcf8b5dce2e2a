package com.oxt.qor.tools.ql;

import java.io.File;
import java.net.URISyntaxException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.CodeSource;
import java.util.ArrayList;
import java.util.List;

/**
 * Finds and loads the native libraries of the client: from the file a
 * system property names, else from the first directory of
 * {@code java.library.path} that holds the library (the versioned file
 * {@code libNAME.so.1} first, then {@code libNAME.so}), else from the
 * library directory of the installation the client jar belongs to.
 */
final class NativeLibraries {
    private static Path qorexplainDirectory;

    private NativeLibraries() {
    }

    /** Loads libqorexplain; the property names its file. */
    static synchronized void loadQorexplain(String property) {
        Path loaded = load("qorexplain", property, null);
        qorexplainDirectory = loaded == null ? null : loaded.getParent();
    }

    /** Loads a library that is installed beside libqorexplain; looked for there first. */
    static synchronized void loadBesideQorexplain(String name, String property) {
        load(name, property, qorexplainDirectory);
    }

    // The file that was loaded, or null when only the system's search found it.
    private static Path load(String name, String property, Path first) {
        String explicit = System.getProperty(property);
        if (explicit != null && !explicit.isEmpty()) {
            Path file = Paths.get(explicit).toAbsolutePath();
            System.load(file.toString());
            return file;
        }
        List<Path> directories = new ArrayList<>();
        if (first != null) {
            directories.add(first);
        }
        for (String d : System.getProperty("java.library.path", "").split(File.pathSeparator)) {
            if (!d.isEmpty()) {
                directories.add(Paths.get(d));
            }
        }
        Path installed = installedLibraryDirectory();
        if (installed != null) {
            directories.add(installed);
        }
        String[] files = {"lib" + name + ".so.1", "lib" + name + ".so"};
        for (Path d : directories) {
            for (String f : files) {
                Path file = d.resolve(f).toAbsolutePath();
                if (Files.isRegularFile(file)) {
                    System.load(file.toString());
                    return file;
                }
            }
        }
        try {
            System.loadLibrary(name);
            return null;
        } catch (UnsatisfiedLinkError e) {
            UnsatisfiedLinkError error = new UnsatisfiedLinkError(
                "cannot find lib" + name + ".so.1: name its file with -D" + property
                + ", add its directory to java.library.path, or install it with the client"
                + " jar (looked in " + directories + ")");
            error.initCause(e);
            throw error;
        }
    }

    // The library directory of the installation this jar was installed in,
    // or null when the class was not loaded from a jar file.
    private static Path installedLibraryDirectory() {
        try {
            CodeSource source = NativeLibraries.class.getProtectionDomain().getCodeSource();
            if (source == null || source.getLocation() == null) {
                return null;
            }
            Path jar = Paths.get(source.getLocation().toURI());
            if (!Files.isRegularFile(jar)) {
                return null;
            }
            return jar.getParent().resolve(InstallLayout.LIBRARY_DIRECTORY).normalize();
        } catch (URISyntaxException | RuntimeException e) {
            return null;
        }
    }
}
