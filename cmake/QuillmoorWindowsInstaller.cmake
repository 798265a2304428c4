# The Windows installer, quillmoor-installer-<version>-win64.msi, made with wixl (msitools) from
# packaging/windows/quillmoor-installer.wxs.in: the program and its checker (with libthai's word
# list beside them), per user.

# Fixed for the life of the product: Windows knows the installed program, and every update of it,
# by the upgrade code, and each component by its own code.
set (QUILLMOOR_WINDOWS_UPGRADE_CODE "6A1C1A52-3F0B-4C47-9E2A-3D5B1C0E7F41")
set (QUILLMOOR_WINDOWS_PROGRAM_GUID "0B7E5D31-8C2A-4F6E-A4D9-52E1C7B3A690")
set (QUILLMOOR_WINDOWS_SHORTCUT_GUID "D4F2A8C6-1E3B-4B7D-9A05-6C8E2F1B3D47")
set (QUILLMOOR_WINDOWS_PROGRAMS_FOLDER_GUID "8F3B6E2D-5A41-4C9E-B7D0-2E6A9C1F4B58")

# `cmake --install` puts both programs in bin/ (the checker's tests run it from there).
install (TARGETS quillmoor-installer quillmoor-catalogue-check RUNTIME DESTINATION bin)
# With libthai's word list beside them, where both look for it.
install (FILES "${QUILLMOOR_THAI_DICTIONARY}" DESTINATION bin)

find_program (QUILLMOOR_WIXL wixl REQUIRED)
# What wixl cannot write (the pages a customer sees, the same-version upgrade, the size) is added
# to its output with msitools' msibuild, by packaging/windows/add-installer-tables.py.
find_program (QUILLMOOR_MSIBUILD msibuild REQUIRED)
find_package (Python3 REQUIRED COMPONENTS Interpreter)

# wixl finds files only by paths relative to the folder it runs in, the descriptor's.
set (installerFolder "${PROJECT_BINARY_DIR}/windows")
file (RELATIVE_PATH iconFromHere "${installerFolder}" "${QUILLMOOR_WINDOWS_ICON}")
file (RELATIVE_PATH licenceFromHere "${installerFolder}" "${PROJECT_SOURCE_DIR}/LICENSE")
file (RELATIVE_PATH thaiDictionaryFromHere "${installerFolder}" "${QUILLMOOR_THAI_DICTIONARY}")
set (programExe "$<PATH:RELATIVE_PATH,$<TARGET_FILE:quillmoor-installer>,${installerFolder}>")
set (checkerExe "$<PATH:RELATIVE_PATH,$<TARGET_FILE:quillmoor-catalogue-check>,${installerFolder}>")
configure_file ("${PROJECT_SOURCE_DIR}/packaging/windows/quillmoor-installer.wxs.in"
                "${PROJECT_BINARY_DIR}/windows/quillmoor-installer.wxs.in" @ONLY)
file (GENERATE OUTPUT "${PROJECT_BINARY_DIR}/windows/quillmoor-installer.wxs"
      INPUT "${PROJECT_BINARY_DIR}/windows/quillmoor-installer.wxs.in")

add_custom_command (OUTPUT "${QUILLMOOR_WINDOWS_MSI}"
    COMMAND "${QUILLMOOR_WIXL}" -a x64 -o "${QUILLMOOR_WINDOWS_MSI}" "${PROJECT_BINARY_DIR}/windows/quillmoor-installer.wxs"
    COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/packaging/windows/add-installer-tables.py" "${QUILLMOOR_WINDOWS_MSI}"
    DEPENDS quillmoor-installer quillmoor-catalogue-check quillmoor_windows_icon
            "${PROJECT_BINARY_DIR}/windows/quillmoor-installer.wxs" "${PROJECT_SOURCE_DIR}/LICENSE" "${QUILLMOOR_THAI_DICTIONARY}"
            "${PROJECT_SOURCE_DIR}/packaging/windows/add-installer-tables.py"
    WORKING_DIRECTORY "${installerFolder}"
    COMMENT "Making the installer quillmoor-installer-${PROJECT_VERSION}-win64.msi"
    VERBATIM)
add_custom_target (quillmoor_windows_installer ALL DEPENDS "${QUILLMOOR_WINDOWS_MSI}")
