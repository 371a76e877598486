// Sending the party moves every player's character and shows the players the scene at once. The
// game master confirms it when it comes from the preparation bar, which stands among the tools he
// prepares with, and when the scene has no map yet.
import { askConfirm } from '../core/confirm';
import { state } from '../core/state';
import { findScene, moveParty } from './scenes';

export type TravelSource = 'bar' | 'list';

/** The question to ask before the party travels there; null when it can go at once. */
export function travelQuestion(id: string, from: TravelSource): { title: string; text: string } | null {
  const scene = findScene(id);
  if (!scene) return null;
  const unfinished = !(scene.maps ?? []).length;
  if (!unfinished && from !== 'bar') return null;
  const party = findScene(state.partyScene ?? state.scene)?.name ?? '?';
  return {
    title: `Emmener le groupe dans « ${scene.name} » ?`,
    text: unfinished
      ? `Cette scène n’a encore aucune carte : tes joueurs quitteront « ${party} » pour une table vide.`
      : `Les personnages quittent « ${party} » et tes joueurs voient cette scène tout de suite.`,
  };
}

export async function sendParty(id: string, from: TravelSource): Promise<void> {
  const question = travelQuestion(id, from);
  if (question && !(await askConfirm({ ...question, ok: 'Y emmener le groupe' }))) return;
  moveParty(id);
}
