; The Windows installer: Miramido for the user who runs it, no administrator
; needed, in %LOCALAPPDATA%\Programs\Miramido, where def_list.txt stays
; editable. Made by the build's target windows_installer:
;   makensis -DVERSION=1.0.0 -DFILES=files.nsh -DRELEASE=<release folder>
;            -DICON=miramido.ico -DOUTFILE=miramido-win64-setup.exe miramido.nsi
; FILES names every file of the release folder but the template, and writes
; the record of them (packaging/windows/installer_files.cmake): an upgrade
; and the uninstall remove what the record of the release installed names,
; files of earlier releases too.
; Installs silently with /S (and /D=<folder>), uninstalls silently with
; uninstall.exe /S.

Unicode true
; The 64-bit stub: the program is 64-bit only, and a 64-bit Windows (or wine64)
; starts it without the 32-bit subsystem.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
; A file that cannot be written (held by a program) is retried or ends the
; install, never skipped: a folder of two releases would not run.
AllowSkipFiles off
ManifestSupportedOS Win10
ManifestDPIAware true

!include LogicLib.nsh
!include FileFunc.nsh
!include TextFunc.nsh
!include MUI2.nsh
!include "${FILES}"

!define PRODUCT "Miramido"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Miramido"
!define APPLICATION_KEY "Software\Classes\Applications\miramido.exe"
!define PROGID "Miramido.jpg"
!define PROGID_KEY "Software\Classes\${PROGID}"
; The template as installed, kept to tell whether the user edited
; def_list.txt: an edited one stays through upgrades and the uninstall.
!define ORIGINAL_TEMPLATE "def_list.original.txt"
!define MANUAL_LINK "Miramido の使い方.lnk"
; The mutex that the program holds while it runs (platform/running_mark.h).
!define RUNNING_MARK "Local\Miramido-running"
; What the installer put in $INSTDIR, one path a line (UTF-16LE).
!define RECORD "installed-files.txt"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Miramido"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; Started from the finish page in the user's folder, not in the install
; folder: the open dialog's first folder is the current one.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

; FilesDiffer FIRST SECOND: leaves 1 on the stack when the two files differ
; or one of them cannot be read, 0 when they hold the same bytes.
!macro FilesDiffer un
Function ${un}FilesDiffer
    Exch $1
    Exch
    Exch $0
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    StrCpy $6 1
    ClearErrors
    FileOpen $2 $0 r
    FileOpen $3 $1 r
    ${IfNot} ${Errors}
        FileSeek $2 0 END $4
        FileSeek $3 0 END $5
        ${If} $4 == $5
            FileSeek $2 0 SET
            FileSeek $3 0 SET
            StrCpy $6 0
            ${Do}
                FileReadByte $2 $4
                ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
                FileReadByte $3 $5
                ${If} $4 != $5
                    StrCpy $6 1
                    ${ExitDo}
                ${EndIf}
            ${Loop}
        ${EndIf}
    ${EndIf}
    ClearErrors
    FileClose $2
    FileClose $3
    StrCpy $0 $6
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
FunctionEnd
!macroend
!insertmacro FilesDiffer ""
!insertmacro FilesDiffer "un."

; NotRunning: returns once no Miramido runs. While one does, asks the user
; to close it (Retry) or to stop (Cancel); silent, or cancelled, the
; installer or uninstaller ends with exit code 2 before it changed anything:
; a running program's files cannot be replaced or removed, and a folder
; left half removed would neither run nor uninstall.
!macro NotRunning un
Function ${un}NotRunning
    Push $0
    Push $1
    ${Do}
        ; SYNCHRONIZE access: whether the mutex is there, nothing more. Only
        ; ERROR_FILE_NOT_FOUND (2) says that none is: a program started as
        ; administrator holds one that this user may not open.
        System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MARK}") p .r0 ?e'
        Pop $1
        ${If} $0 == 0
        ${AndIf} $1 == 2
            ${ExitDo}
        ${EndIf}
        ${If} $0 != 0
            System::Call 'kernel32::CloseHandle(p r0)'
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "Miramido が起動しています。Miramido を終了してから「再試行」を押してください。" \
            /SD IDCANCEL IDRETRY again
        SetErrorLevel 2
        Quit
        again:
    ${Loop}
    Pop $1
    Pop $0
FunctionEnd
!macroend
!insertmacro NotRunning ""
!insertmacro NotRunning "un."

; RemoveRecorded: removes what the record in $INSTDIR names, and the record.
; A line that leads out of the folder (a drive, "..", a leading "\") is no
; file of ours and is passed over. Folders go only when empty: the user's
; own files stay.
!macro RemoveRecorded un
Function ${un}RemoveRecorded
    Push $0
    Push $1
    Push $2
    Push $3
    ClearErrors
    FileOpen $0 "$INSTDIR\${RECORD}" r
    ${IfNot} ${Errors}
        ${Do}
            FileReadUTF16LE $0 $1
            ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
            ${TrimNewLines} "$1" $1
            StrCpy $2 $1 1
            ${If} $1 == ""
            ${OrIf} $2 == "\"
                ${Continue}
            ${EndIf}
            StrCpy $3 0
            ${Do}
                StrCpy $2 $1 2 $3
                ${IfThen} $2 == "" ${|} ${ExitDo} ${|}
                ${If} $2 == ".."
                    ${ExitDo}
                ${EndIf}
                StrCpy $2 $1 1 $3
                ${IfThen} $2 == ":" ${|} ${ExitDo} ${|}
                IntOp $3 $3 + 1
            ${Loop}
            ${If} $2 != ""
                ${Continue}
            ${EndIf}
            StrCpy $2 $1 1 -1
            ${If} $2 == "\"
                RMDir "$INSTDIR\$1"
            ${Else}
                Delete "$INSTDIR\$1"
            ${EndIf}
        ${Loop}
        FileClose $0
    ${EndIf}
    ClearErrors
    Delete "$INSTDIR\${RECORD}"
    Pop $3
    Pop $2
    Pop $1
    Pop $0
FunctionEnd
!macroend
!insertmacro RemoveRecorded ""
!insertmacro RemoveRecorded "un."

Function .onInit
    Call NotRunning
FunctionEnd

Function un.onInit
    Call un.NotRunning
FunctionEnd

Function StartProgram
    SetOutPath "$PROFILE"
    Exec '"$INSTDIR\miramido.exe"'
FunctionEnd

Section
    ; Started meanwhile, while the pages were shown?
    Call NotRunning
    SetShellVarContext current
    ; The earlier release's files go first: a file this release no longer
    ; brings would stay for good.
    Call RemoveRecorded
    !insertmacro InstallFiles
    FileOpen $0 "$INSTDIR\${RECORD}" w
    !insertmacro WriteRecord $0
    FileClose $0

    ; The template: a new one, or the one the user left as it was, is
    ; replaced; an edited one stays as the user made it.
    SetOutPath "$INSTDIR"
    StrCpy $0 0
    ${If} ${FileExists} "$INSTDIR\def_list.txt"
        ${If} ${FileExists} "$INSTDIR\${ORIGINAL_TEMPLATE}"
            Push "$INSTDIR\def_list.txt"
            Push "$INSTDIR\${ORIGINAL_TEMPLATE}"
            Call FilesDiffer
            Pop $0
        ${Else}
            StrCpy $0 1
        ${EndIf}
    ${EndIf}
    ${If} $0 == 0
        File "${RELEASE}\def_list.txt"
    ${EndIf}
    File "/oname=${ORIGINAL_TEMPLATE}" "${RELEASE}\def_list.txt"

    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\Miramido"
    ; A shortcut starts its program in $OUTDIR: the user's folder, so that
    ; the first open dialog does not show the install folder.
    SetOutPath "$PROFILE"
    CreateShortcut "$SMPROGRAMS\Miramido\Miramido.lnk" "$INSTDIR\miramido.exe" "" \
        "$INSTDIR\miramido.exe" 0
    CreateShortcut "$SMPROGRAMS\Miramido\${MANUAL_LINK}" "$INSTDIR\manual.html"

    ; The system's list of programs.
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\miramido.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

    ; "Open with" for .jpg files, without taking over their default program.
    ; Not for .jpeg: the program opens only .jpg from its command line. An
    ; earlier version's .jpeg entries go.
    DeleteRegKey HKCU "Software\Classes\.jpeg\OpenWithList\miramido.exe"
    DeleteRegValue HKCU "Software\Classes\.jpeg\OpenWithProgids" "${PROGID}"
    DeleteRegValue HKCU "${APPLICATION_KEY}\SupportedTypes" ".jpeg"
    WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "${PRODUCT}"
    WriteRegStr HKCU "${APPLICATION_KEY}\DefaultIcon" "" "$INSTDIR\miramido.exe,0"
    WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\miramido.exe" "%1"'
    WriteRegStr HKCU "${APPLICATION_KEY}\SupportedTypes" ".jpg" ""
    WriteRegStr HKCU "${PROGID_KEY}" "" "JPEG (${PRODUCT})"
    WriteRegStr HKCU "${PROGID_KEY}\DefaultIcon" "" "$INSTDIR\miramido.exe,0"
    WriteRegStr HKCU "${PROGID_KEY}\shell\open\command" "" '"$INSTDIR\miramido.exe" "%1"'
    WriteRegStr HKCU "Software\Classes\.jpg\OpenWithList\miramido.exe" "" ""
    WriteRegNone HKCU "Software\Classes\.jpg\OpenWithProgids" "${PROGID}"
    ; SHCNE_ASSOCCHANGED: Explorer reads the associations again.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    Call un.NotRunning
    SetShellVarContext current
    Call un.RemoveRecorded

    ; The template goes only as it was installed; the folder stays with an
    ; edited one (and with any file the user put there).
    Push "$INSTDIR\def_list.txt"
    Push "$INSTDIR\${ORIGINAL_TEMPLATE}"
    Call un.FilesDiffer
    Pop $0
    ${If} $0 == 0
        Delete "$INSTDIR\def_list.txt"
    ${EndIf}
    Delete "$INSTDIR\${ORIGINAL_TEMPLATE}"

    Delete "$SMPROGRAMS\Miramido\Miramido.lnk"
    Delete "$SMPROGRAMS\Miramido\${MANUAL_LINK}"
    RMDir "$SMPROGRAMS\Miramido"

    DeleteRegKey HKCU "${APPLICATION_KEY}"
    DeleteRegKey HKCU "${PROGID_KEY}"
    DeleteRegKey HKCU "Software\Classes\.jpg\OpenWithList\miramido.exe"
    DeleteRegKey HKCU "Software\Classes\.jpeg\OpenWithList\miramido.exe"
    DeleteRegValue HKCU "Software\Classes\.jpg\OpenWithProgids" "${PROGID}"
    DeleteRegValue HKCU "Software\Classes\.jpeg\OpenWithProgids" "${PROGID}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

    ; Last: once the uninstaller is gone, everything else is.
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
SectionEnd
