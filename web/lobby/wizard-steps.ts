// The creation wizard's choices as data: its steps and the setup a campaign is created with.
import type { RulesSystem } from '../model/campaign';

/** What the wizard has chosen so far; one object for the page's life. */
export interface WizardState {
  step: number;
  /** Highest step reached; steps beyond it cannot be chosen yet. */
  seen: number;
  name: string;
  theme: string;
  sys: 'dnd' | 'custom';
  /** Where a custom system starts from. */
  src: 'dnd' | 'example' | 'file' | 'camp';
  system: RulesSystem;
  /** False while the custom system is still the untouched example. */
  edited: boolean;
  /** The user's campaigns with a custom system; null until read. */
  camps: { id: string; name: string; system: RulesSystem }[] | null;
  fileName: string;
  /** Campaign whose system was copied. */
  from: string;
  /** Full bestiary. */
  srd: boolean;
}

/** Written once into a new campaign's state; the first opening builds the table from it. */
export interface CampaignSetup {
  system: 'dnd' | 'custom';
  theme: string;
  custom?: RulesSystem;
  edited: boolean;
  srd: boolean;
}

export type WizardStep = [id: string, title: string];

export const NEW_CAMPAIGN_NAME = 'Nouvelle campagne';
export const CAMPAIGN_NAME_MAX = 60;

export function wizardSteps(nc: Pick<WizardState, 'sys'>): WizardStep[] {
  return [
    ['histoire', 'L’histoire'],
    ['ambiance', 'L’ambiance'],
    ['regles', 'Les règles'],
    ...(nc.sys === 'custom' ? [['systeme', 'Ton système'] as WizardStep] : []),
    ['pret', 'C’est prêt'],
  ];
}

export function campaignSetup(nc: WizardState): CampaignSetup {
  return {
    system: nc.sys,
    theme: nc.theme,
    ...(nc.sys === 'custom' ? { custom: nc.system } : {}),
    edited: nc.edited,
    srd: nc.srd,
  };
}

/** The name a campaign is created under: blanks alone give the default. */
export function campaignName(typed: string): string {
  return typed.trim().slice(0, CAMPAIGN_NAME_MAX) || NEW_CAMPAIGN_NAME;
}
