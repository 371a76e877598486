// Start-up of the saving and the online play: the routines the router, the board and the
// writers call through the registry. Opening a campaign and watching one through a spectator link
// come as files of their own, fetched when the router first asks for them.
import { provideRoutine } from '../core/routines';
import { forwardRoutines } from '../core/late-modules';
import { session } from '../core/session';
import { onTableChange } from '../core/table-changes';
import { canControl } from './control';
import { startLocalMode } from './local-mode';
import { loadProfile } from './profile';
import { bindBackupsPanel, showBackups } from './backups';
import { renderBackups } from './backupsPanel';
import { loadLocalVersionKeys } from './versionStore';
import { autoVersion, isAssetKeyHeld, takeVersionBaseline, VERSION_EVERY_MS } from './versions';
import { doSave } from './save-entry';
import { pendingProjectionJson, persistOnline, publishChanges, publishState, saveCampaignState, setPendingState, setSyncStatus } from './gmSaves';
import { applyOwnPlayerTokenRows, persistOnline as persistPlayerOnline } from './playerWrites';
import { takeOwnSnapshot } from './ownEdits';
import { applyPlayerTokenRows } from './playerRows';
import { mergeMine } from './merge';
import { applyDoorRequest, applyMove, broadcastDoor, broadcastMove } from './moves';
import { applyRemoteState, applyStateDelta, followPartyScene, holdsPublication, refetchPublicState } from './remoteState';
import { keepChangeRecord } from './publicationStream';
import { findTokenAnywhere } from './tokenLists';
import { installOnlineImageStore, publicAssetUrl, publishImage } from './assetStore';
import { broadcast, joinCampaignChannel } from './channel';
import { clearOnlineChat, deleteChatRow, loadRecentMessages } from './chatRows';
import { installChatQueue, sendChatRow } from './chatQueue';
import { watchBrowserNetwork } from './link';
import { chatMembers, isMemberPresent, loadMembers } from './members';
import { bindSpectatorLink, renderSpectatorLink } from './spectatorLink';

export function install(): void {
  provideRoutine('loadProfile', loadProfile);
  provideRoutine('startLocalMode', startLocalMode);
  forwardRoutines(['openCampaign'], () => import('./campaign-open'));
  provideRoutine('doSave', doSave);
  // Each side returns at once for the other role.
  provideRoutine('persistOnline', (serialized) => {
    persistOnline(serialized);
    persistPlayerOnline(serialized);
  });
  provideRoutine('publishChanges', publishChanges);
  provideRoutine('setPendingState', setPendingState);
  provideRoutine('publishState', publishState);
  provideRoutine('saveCampaignState', saveCampaignState);
  provideRoutine('setSyncStatus', setSyncStatus);
  provideRoutine('canControl', canControl);
  provideRoutine('broadcastMove', broadcastMove);
  provideRoutine('broadcastDoor', broadcastDoor);
  provideRoutine('applyMove', applyMove);
  provideRoutine('applyDoorRequest', applyDoorRequest);
  provideRoutine('mergeMine', mergeMine);
  provideRoutine('applyPlayerTokenRows', applyPlayerTokenRows);
  provideRoutine('applyOwnPlayerTokenRows', applyOwnPlayerTokenRows);
  provideRoutine('applyRemoteState', applyRemoteState);
  provideRoutine('applyStateDelta', applyStateDelta);
  provideRoutine('holdsPublication', holdsPublication);
  provideRoutine('refetchPublicState', refetchPublicState);
  provideRoutine('followPartyScene', followPartyScene);
  provideRoutine('findTokenAnywhere', findTokenAnywhere);
  provideRoutine('isAssetKeyHeld', isAssetKeyHeld);
  provideRoutine('takeVersionBaseline', takeVersionBaseline);
  provideRoutine('renderBackups', renderBackups);
  provideRoutine('showBackups', showBackups);
  provideRoutine('broadcast', broadcast);
  provideRoutine('joinCampaignChannel', joinCampaignChannel);
  provideRoutine('loadMembers', loadMembers);
  provideRoutine('chatMembers', chatMembers);
  provideRoutine('isMemberPresent', isMemberPresent);
  provideRoutine('loadRecentMessages', loadRecentMessages);
  provideRoutine('sendChatRow', sendChatRow);
  provideRoutine('deleteChatRow', deleteChatRow);
  provideRoutine('clearOnlineChat', clearOnlineChat);
  forwardRoutines(['startSpectator'], () => import('./spectator'));
  provideRoutine('renderSpectatorLink', renderSpectatorLink);
  provideRoutine('publicAssetUrl', publicAssetUrl);
  provideRoutine('publishImage', publishImage);
  provideRoutine('pendingProjectionJson', pendingProjectionJson);
  // What a peer changed on a player's tokens is no edit of his: his next ones are told from it.
  onTableChange((change) => {
    if (change.origin === 'remote' && session.role === 'player') takeOwnSnapshot();
    if (session.role === 'gm') keepChangeRecord(change);
  });
  installOnlineImageStore();
  installChatQueue();
  watchBrowserNetwork();
  bindSpectatorLink();
  bindBackupsPanel();
  void loadLocalVersionKeys();
  setInterval(() => void autoVersion(), VERSION_EVERY_MS);
}
