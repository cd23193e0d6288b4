; Setup program of the 3D Voxtra Screen Saver, for makensis:
;
;   makensis -DINPUT_DIR=DIR -DOUTPUT_FILE=FILE [-DVERSION=1.0.0] installer.nsi
;
; INPUT_DIR holds 3dvoxtrass.scr, 3DVoxtraSSConfig.exe and default.JPG. They go
; into the 64-bit system folder, where the Screen Saver Settings look for .scr
; files and where the saver finds its picture and its configuration program
; beside itself. Both the setup and its uninstaller run silently with /S.

Unicode true
; A 64-bit setup: it writes to the real System32, not the 32-bit SysWOW64,
; and sees the 64-bit registry.
Target amd64-unicode

!ifndef INPUT_DIR
  !error "INPUT_DIR is not defined"
!endif
!ifndef OUTPUT_FILE
  !define OUTPUT_FILE "3DVoxtraSetup.exe"
!endif
!ifndef VERSION
  !define VERSION "1.0.0"
!endif

!define PRODUCT "3D Voxtra Screen Saver"
!define PUBLISHER "the 3D Voxtra developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\3DVoxtra"

Name "${PRODUCT}"
; makensis works in this folder (unless -NOCD): give absolute paths.
OutFile "${OUTPUT_FILE}"
Icon "3dvoxtra.ico"
UninstallIcon "3dvoxtra.ico"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; Only the uninstaller lives here; the programs go to the system folder.
InstallDir "$PROGRAMFILES64\3D Voxtra"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Install"
  SetOverwrite on
  SetOutPath "$SYSDIR"
  File "${INPUT_DIR}/3dvoxtrass.scr"
  File "${INPUT_DIR}/3DVoxtraSSConfig.exe"
  File "${INPUT_DIR}/default.JPG"

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\3dvoxtrass.scr,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SYSDIR\3dvoxtrass.scr"
  Delete "$SYSDIR\3DVoxtraSSConfig.exe"
  Delete "$SYSDIR\default.JPG"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
