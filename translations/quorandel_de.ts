<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>quorandel::ui::AboutBox</name>
    <message>
        <source>About - Dastmoor&apos;s Quorandel</source>
        <translation>Info - Dastmoors Quorandel</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Opens Quorandel&apos;s web site in the web browser.</source>
        <translation>Öffnet die Website von Quorandel im Webbrowser.</translation>
    </message>
    <message>
        <source>Got an idea for improvement, a bug to report, or want to donate? Click on the above link.</source>
        <translation>Haben Sie eine Idee zur Verbesserung, einen Fehler zu melden oder möchten Sie spenden? Klicken Sie auf den Link oben.</translation>
    </message>
    <message>
        <source>Licensed under the &lt;a href=&quot;%1&quot;&gt;GNU General Public License, version 3 or later&lt;/a&gt;.</source>
        <translation>Lizenziert unter der &lt;a href=&quot;%1&quot;&gt;GNU General Public License, Version 3 oder später&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>Check for Update</source>
        <translation>Nach Aktualisierung suchen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Asks Quorandel&apos;s web site whether a newer version exists.</source>
        <translation>Fragt bei der Website von Quorandel nach, ob es eine neuere Version gibt.</translation>
    </message>
    <message>
        <source>Closes the About box.</source>
        <translation>Schließt das Info-Fenster.</translation>
    </message>
    <message>
        <source>build %1-%2</source>
        <translation>Build %1-%2</translation>
    </message>
    <message>
        <source>No web browser could open %1</source>
        <translation>Kein Webbrowser konnte %1 öffnen</translation>
    </message>
</context>
<context>
    <name>quorandel::ui::AutostartToggle</name>
    <message>
        <source>Start with the desktop session</source>
        <translation>Mit der Desktop-Sitzung starten</translation>
    </message>
    <message>
        <source>Starts Quorandel when you log in to the desktop.</source>
        <translation>Startet Quorandel, wenn Sie sich am Desktop anmelden.</translation>
    </message>
</context>
<context>
    <name>quorandel::ui::CommandTestDialog</name>
    <message>
        <source>Test Command</source>
        <translation>Befehl testen</translation>
    </message>
    <message>
        <source>Command and file to use</source>
        <translation>Befehl und zu verwendende Datei</translation>
    </message>
    <message>
        <source>Execute</source>
        <translation>Ausführen</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <source>The command to test; changes are handed back by Update.</source>
        <translation>Der zu testende Befehl; Änderungen gibt „Übernehmen“ zurück.</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>The file of the folder that Execute runs the command on.</source>
        <translation>Die Datei des Ordners, für die „Ausführen“ den Befehl ausführt.</translation>
    </message>
    <message>
        <source>Runs the command on the chosen file.</source>
        <translation>Führt den Befehl für die gewählte Datei aus.</translation>
    </message>
    <message>
        <source>Closes the test and hands the command back to the editor.</source>
        <translation>Schließt den Test und gibt den Befehl an den Editor zurück.</translation>
    </message>
    <message>
        <source>Closes the test without handing the command back.</source>
        <translation>Schließt den Test, ohne den Befehl zurückzugeben.</translation>
    </message>
    <message>
        <source>Warnings and errors of the test.</source>
        <translation>Warnungen und Fehler des Tests.</translation>
    </message>
    <message>
        <source>Warning: No files of type (%1) to use for testing.</source>
        <translation>Warnung: Keine Dateien vom Typ (%1) zum Testen vorhanden.</translation>
    </message>
    <message>
        <source>Error detected running command.</source>
        <translation>Beim Ausführen des Befehls ist ein Fehler aufgetreten.</translation>
    </message>
</context>
<context>
    <name>quorandel::ui::FailureNotifier</name>
    <message>
        <source>Quorandel: %1</source>
        <translation>Quorandel: %1</translation>
    </message>
    <message>
        <source>Open the log</source>
        <translation>Protokoll öffnen</translation>
    </message>
</context>
<context>
    <name>quorandel::ui::FileTypesDialog</name>
    <message>
        <source>Desktop File Types</source>
        <translation>Dateitypen des Desktops</translation>
    </message>
    <message>
        <source>Find an extension</source>
        <translation>Dateiendung suchen</translation>
    </message>
    <message>
        <source>Selects the first file type that begins with what you type.</source>
        <translation>Wählt den ersten Dateityp, der mit Ihrer Eingabe beginnt.</translation>
    </message>
    <message>
        <source>File types</source>
        <translation>Dateitypen</translation>
    </message>
    <message>
        <source>The file types the desktop knows; Enter, a click or a double click chooses one as the mask.</source>
        <translation>Die Dateitypen, die der Desktop kennt; die Eingabetaste, ein Klick oder ein Doppelklick wählt einen als Maske.</translation>
    </message>
</context>
<context>
    <name>quorandel::ui::LogWindow</name>
    <message>
        <source>Debug Window</source>
        <translation>Debug-Fenster</translation>
    </message>
    <message>
        <source>Most Recent Log Items</source>
        <translation>Neueste Protokolleinträge</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>The newest log entries, the newest first.</source>
        <translation>Die neuesten Protokolleinträge, der neueste zuerst.</translation>
    </message>
    <message>
        <source>Copies the whole log to the clipboard.</source>
        <translation>Kopiert das ganze Protokoll in die Zwischenablage.</translation>
    </message>
    <message>
        <source>Saves the whole log to Debug.txt in the data folder.</source>
        <translation>Speichert das ganze Protokoll als Debug.txt im Datenordner.</translation>
    </message>
    <message>
        <source>Debug.txt Created</source>
        <translation>Debug.txt erstellt</translation>
    </message>
</context>
<context>
    <name>quorandel::ui::MainWindow</name>
    <message>
        <source>Watchers</source>
        <translation>Überwachungen</translation>
    </message>
    <message>
        <source>One row per watcher, the row to add a watcher last. Enter edits the current watcher, Delete deletes it, the Menu key opens its menu, Ctrl+N adds a watcher.</source>
        <translation>Eine Zeile je Überwachung, zuletzt die Zeile zum Hinzufügen. Die Eingabetaste bearbeitet die aktuelle Überwachung, Entf löscht sie, die Menütaste öffnet ihr Menü, Strg+N fügt eine Überwachung hinzu.</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Shows the version and offers the update check; with Ctrl held it also opens the log window.</source>
        <translation>Zeigt die Version und bietet die Suche nach Aktualisierungen an; bei gedrückter Strg-Taste öffnet es auch das Protokollfenster.</translation>
    </message>
    <message>
        <source>&amp;Enable/Disable</source>
        <translation>&amp;Aktivieren/Deaktivieren</translation>
    </message>
    <message>
        <source>D&amp;uplicate</source>
        <translation>&amp;Duplizieren</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>&amp;Show Quorandel</source>
        <translation>Quorandel &amp;anzeigen</translation>
    </message>
    <message>
        <source>&amp;Log</source>
        <translation>&amp;Protokoll</translation>
    </message>
    <message>
        <source>&amp;Pause all watchers</source>
        <translation>Alle Überwachungen an&amp;halten</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Paused: no command runs</source>
        <translation>Angehalten: Es wird kein Befehl ausgeführt</translation>
    </message>
    <message>
        <source>Failing: %1</source>
        <translation>Fehlerhaft: %1</translation>
    </message>
    <message>
        <source>Delete this folder monitor ?</source>
        <translation>Diese Ordnerüberwachung löschen?</translation>
    </message>
    <message>
        <source>Close Quorandel?</source>
        <translation>Quorandel beenden?</translation>
    </message>
</context>
<context>
    <name>quorandel::ui::UpdateCheckDialog</name>
    <message>
        <source>Check for Update</source>
        <translation>Nach Aktualisierung suchen</translation>
    </message>
    <message>
        <source>A newer official version of the program has been found.</source>
        <translation>Eine neuere offizielle Version des Programms wurde gefunden.</translation>
    </message>
    <message>
        <source>Open Website</source>
        <translation>Website öffnen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Opens Quorandel&apos;s web site in the web browser.</source>
        <translation>Öffnet die Website von Quorandel im Webbrowser.</translation>
    </message>
    <message>
        <source>Closes this window without opening the web site.</source>
        <translation>Schließt dieses Fenster, ohne die Website zu öffnen.</translation>
    </message>
    <message>
        <source>UPDATE_URL in [UI_SETTINGS] is not an http or https address: %1</source>
        <translation>UPDATE_URL in [UI_SETTINGS] ist keine http- oder https-Adresse: %1</translation>
    </message>
    <message>
        <source>Unable to contact website</source>
        <translation>Die Website ist nicht erreichbar</translation>
    </message>
</context>
<context>
    <name>quorandel::ui::WatcherEditor</name>
    <message>
        <source>Edit Action</source>
        <translation>Aktion bearbeiten</translation>
    </message>
    <message>
        <source>Files to monitor</source>
        <translation>Zu überwachende Dateien</translation>
    </message>
    <message>
        <source>New Files</source>
        <translation>Neue Dateien</translation>
    </message>
    <message>
        <source>Changed Files</source>
        <translation>Geänderte Dateien</translation>
    </message>
    <message>
        <source>New or Changed Files</source>
        <translation>Neue oder geänderte Dateien</translation>
    </message>
    <message>
        <source>File Type Mask</source>
        <translation>Dateityp-Maske</translation>
    </message>
    <message>
        <source>Desktop File Types</source>
        <translation>Dateitypen des Desktops</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Command to Execute</source>
        <translation>Auszuführender Befehl</translation>
    </message>
    <message>
        <source>run for each file  (recommended)</source>
        <translation>für jede Datei ausführen  (empfohlen)</translation>
    </message>
    <message>
        <source>run once using all filenames as a parameter</source>
        <translation>einmal mit allen Dateinamen als Parameter ausführen</translation>
    </message>
    <message>
        <source>Test Command</source>
        <translation>Befehl testen</translation>
    </message>
    <message>
        <source>Examples</source>
        <translation>Beispiele</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Insert &amp;Meta-Variable</source>
        <translation>&amp;Meta-Variable einfügen</translation>
    </message>
    <message>
        <source>&amp;full filename (%s)</source>
        <translation>&amp;vollständiger Dateiname (%s)</translation>
    </message>
    <message>
        <source>file&apos;s &amp;path (%fp)</source>
        <translation>&amp;Pfad der Datei (%fp)</translation>
    </message>
    <message>
        <source>filename &amp;no path (%fn)</source>
        <translation>Dateiname &amp;ohne Pfad (%fn)</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>Ereignisse</translation>
    </message>
    <message>
        <source>Which files run the command: new files, changed files, or both.</source>
        <translation>Welche Dateien den Befehl auslösen: neue, geänderte oder beide.</translation>
    </message>
    <message>
        <source>The names of the files that count, such as *.jpg.</source>
        <translation>Die Namen der Dateien, die zählen, etwa *.jpg.</translation>
    </message>
    <message>
        <source>Chooses the mask from the file types the desktop knows.</source>
        <translation>Wählt die Maske aus den Dateitypen, die der Desktop kennt.</translation>
    </message>
    <message>
        <source>The folder to watch; its subfolders are not watched.</source>
        <translation>Der zu überwachende Ordner; seine Unterordner werden nicht überwacht.</translation>
    </message>
    <message>
        <source>Chooses the folder to watch in a folder picker.</source>
        <translation>Wählt den zu überwachenden Ordner in einer Ordnerauswahl.</translation>
    </message>
    <message>
        <source>Run mode</source>
        <translation>Ausführungsart</translation>
    </message>
    <message>
        <source>Whether the command runs once for each file or once with all file names.</source>
        <translation>Ob der Befehl für jede Datei einzeln oder einmal mit allen Dateinamen ausgeführt wird.</translation>
    </message>
    <message>
        <source>Runs the command on a file of the folder before saving.</source>
        <translation>Führt den Befehl vor dem Speichern für eine Datei des Ordners aus.</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <source>The command to run; %s stands for the file, %fp for its folder, %fn for its name.</source>
        <translation>Der auszuführende Befehl; %s steht für die Datei, %fp für ihren Ordner, %fn für ihren Namen.</translation>
    </message>
    <message>
        <source>Offers ready-made commands and inserts the meta-variables.</source>
        <translation>Bietet fertige Befehle an und fügt die Meta-Variablen ein.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Saves the watcher and closes the editor.</source>
        <translation>Speichert die Überwachung und schließt den Editor.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Closes the editor without saving.</source>
        <translation>Schließt den Editor, ohne zu speichern.</translation>
    </message>
    <message>
        <source>Explorer Code</source>
        <translation>Explorer-Code</translation>
    </message>
</context>
<context>
    <name>quorandel::ui::WatcherListModel</name>
    <message>
        <source>Opens the editor for a new watcher.</source>
        <translation>Öffnet den Editor für eine neue Überwachung.</translation>
    </message>
    <message>
        <source>running</source>
        <translation>läuft</translation>
    </message>
    <message>
        <source>disabled</source>
        <translation>deaktiviert</translation>
    </message>
    <message>
        <source>%1. Folder: %2. Command: %3. Files: %4.</source>
        <translation>%1. Ordner: %2. Befehl: %3. Dateien: %4.</translation>
    </message>
</context>
<context>
    <name>quorandel::ui::WatcherRowDelegate</name>
    <message>
        <source>command:</source>
        <translation>Befehl:</translation>
    </message>
    <message>
        <source>files:</source>
        <translation>Dateien:</translation>
    </message>
</context>
</TS>
