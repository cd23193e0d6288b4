; Setup program of the 3D Voxtra Screen Saver, for makensis:
;
;   makensis -DINPUT_DIR=DIR -DOUTPUT_FILE=FILE -DVERSION=X.Y.Z installer.nsi
;
; INPUT_DIR holds 3dvoxtrass.scr, 3DVoxtraSSConfig.exe, LICENSE and README.md.
; The two programs go into the 64-bit system folder, where the Screen Saver
; Settings look for .scr files and where the saver finds its configuration
; program beside itself; the saver carries its default picture inside, so
; nothing with a generic name goes there. The licence, the README and the
; uninstaller go into Program Files\3D Voxtra.
;
; Switches of the setup:      /S silent, /SETSAVER make 3D Voxtra the screen saver
; Switches of the uninstaller: /S silent, /REMOVESETTINGS remove the user's
;                              settings (%APPDATA%\3D Voxtra) too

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
; VERSION is project()'s in the top CMakeLists.txt; packaging/build-windows.sh
; passes it.
!ifndef VERSION
  !error "VERSION is not defined"
!endif

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define PRODUCT "3D Voxtra Screen Saver"
!define PUBLISHER "the 3D Voxtra developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\3DVoxtra"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SAVER "3dvoxtrass.scr"
!define DIALOG "3DVoxtraSSConfig.exe"

Name "${PRODUCT}"
; makensis works in this folder (unless -NOCD): give absolute paths.
OutFile "${OUTPUT_FILE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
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

Var SetSaver

!define MUI_ICON "3dvoxtra.ico"
!define MUI_UNICON "3dvoxtra.ico"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_LICENSE "${INPUT_DIR}/LICENSE"
!insertmacro MUI_PAGE_INSTFILES
; The last page offers to make the new saver the current one; the user's
; choice stands unless they tick it.
!define MUI_FINISHPAGE_TITLE "3D Voxtra is installed"
!define MUI_FINISHPAGE_TEXT "The screen saver is in $SYSDIR, where Screen Saver Settings list it as 3D Voxtra; its licence and README are in $INSTDIR."
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_TEXT "&Make 3D Voxtra the current screen saver"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION MakeCurrentSaver
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "The screen saver ${SAVER} and its settings program ${DIALOG} will be removed from $SYSDIR; the licence, the README and this uninstaller from the folder below. Your settings in %APPDATA%\3D Voxtra stay unless you choose them on the next page."
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "Licence, README and uninstaller:"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
  SetShellVarContext all
  StrCpy $SetSaver 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/SETSAVER" $1
  ${IfNot} ${Errors}
    StrCpy $SetSaver 1
  ${EndIf}
FunctionEnd

Function MakeCurrentSaver
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SYSDIR\${SAVER}"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  DetailPrint "3D Voxtra is the current screen saver"
FunctionEnd

Section "Install"
  SetOverwrite on
  SetOutPath "$SYSDIR"
  File "${INPUT_DIR}/${SAVER}"
  File "${INPUT_DIR}/${DIALOG}"

  SetOutPath "$INSTDIR"
  File "/oname=LICENSE.txt" "${INPUT_DIR}/LICENSE"
  File "${INPUT_DIR}/README.md"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\${SAVER},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ${If} $SetSaver == 1
    Call MakeCurrentSaver
  ${EndIf}
SectionEnd

Section "un.3D Voxtra Screen Saver" UnPrograms
  SectionIn RO
  ; SCRNSAVE.EXE is cleared only when it names this saver, by its long name
  ; or by the short one Screen Saver Settings write.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  StrCpy $1 ""
  IfFileExists "$SYSDIR\${SAVER}" 0 +2
    GetFullPathName /SHORT $1 "$SYSDIR\${SAVER}"
  ${If} $0 != ""
    ${If} $0 == "$SYSDIR\${SAVER}"
    ${OrIf} $0 == $1
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
      DetailPrint "3D Voxtra is no longer the current screen saver"
    ${EndIf}
  ${EndIf}

  DetailPrint "Removing the programs from $SYSDIR"
  Delete "$SYSDIR\${SAVER}"
  Delete "$SYSDIR\${DIALOG}"
  DetailPrint "Removing the licence, the README and the uninstaller from $INSTDIR"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.Your settings" UnSettings
  ; The user's own folder, not all users'.
  SetShellVarContext current
  DetailPrint "Removing your settings from $APPDATA\3D Voxtra"
  Delete "$APPDATA\3D Voxtra\3dvoxtrass.cfg"
  RMDir "$APPDATA\3D Voxtra"
  SetShellVarContext all
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${UnPrograms} "The saver and its settings program in $SYSDIR, the licence, the README and the uninstaller."
  !insertmacro MUI_DESCRIPTION_TEXT ${UnSettings} "Your settings file 3dvoxtrass.cfg in %APPDATA%\3D Voxtra (pictures you chose stay)."
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSettings}
  ${EndIf}
FunctionEnd
