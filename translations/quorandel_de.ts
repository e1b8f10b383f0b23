<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>AboutBox</name>
    <message>
        <source>Opens Quorandel&apos;s web site in the web browser.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Licensed under the &lt;a href=&quot;%1&quot;&gt;GNU General Public License, version 3 or later&lt;/a&gt;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Asks Quorandel&apos;s web site whether a newer version exists.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closes the About box.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About - Dastmoor&apos;s Quorandel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Got an idea for improvement, a bug to report, or want to donate? Click on the above link.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>build %1-%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No web browser could open %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AutostartToggle</name>
    <message>
        <source>Starts Quorandel when you log in to the desktop.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start with the desktop session</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CommandTestDialog</name>
    <message>
        <source>Command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The command to test; changes are handed back by Update.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file of the folder that Execute runs the command on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Execute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runs the command on the chosen file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closes the test and hands the command back to the editor.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closes the test without handing the command back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warnings and errors of the test.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test Command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Command and file to use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning: No files of type (%1) to use for testing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error detected running command.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FailureNotifier</name>
    <message>
        <source>Quorandel: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the log</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileTypesDialog</name>
    <message>
        <source>Find an extension</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selects the first file type that begins with what you type.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File types</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file types the desktop knows; Enter, a click or a double click chooses one as the mask.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Desktop File Types</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LogWindow</name>
    <message>
        <source>Most Recent Log Items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The newest log entries, the newest first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copies the whole log to the clipboard.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saves the whole log to Debug.txt in the data folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug.txt Created</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Watchers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One row per watcher, the row to add a watcher last. Enter edits the current watcher, Delete deletes it, the Menu key opens its menu, Ctrl+N adds a watcher.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the version and offers the update check; with Ctrl held it also opens the log window.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Enable/Disable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D&amp;uplicate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Show Quorandel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Pause all watchers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paused: no command runs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failing: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete this folder monitor ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Quorandel?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateCheckDialog</name>
    <message>
        <source>Open Website</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens Quorandel&apos;s web site in the web browser.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closes this window without opening the web site.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A newer official version of the program has been found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UPDATE_URL in [UI_SETTINGS] is not an http or https address: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to contact website</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WatcherEditor</name>
    <message>
        <source>Events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Which files run the command: new files, changed files, or both.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Type Mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The names of the files that count, such as *.jpg.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Desktop File Types</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chooses the mask from the file types the desktop knows.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder to watch; its subfolders are not watched.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chooses the folder to watch in a folder picker.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whether the command runs once for each file or once with all file names.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test Command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runs the command on a file of the folder before saving.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The command to run; %s stands for the file, %fp for its folder, %fn for its name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Examples</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Offers ready-made commands and inserts the meta-variables.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saves the watcher and closes the editor.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closes the editor without saving.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Action</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files to monitor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changed Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New or Changed Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Command to Execute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>run for each file  (recommended)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>run once using all filenames as a parameter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert &amp;Meta-Variable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;full filename (%s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>file&apos;s &amp;path (%fp)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>filename &amp;no path (%fn)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Explorer Code</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WatcherListModel</name>
    <message>
        <source>Opens the editor for a new watcher.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1. Folder: %2. Command: %3. Files: %4.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WatcherRowDelegate</name>
    <message>
        <source>command:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>files:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
